// The restore dialog's filter field: narrows the tree to the matching files as the user types.
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"

#include <QLineEdit>
#include <QTreeView>

namespace vk {

namespace {

// Opening every folder of a large result costs more than a keystroke may take and shows nothing
// useful: the folders open once the matches are few.
constexpr int kOpenAllLimit = 5000;

} // namespace

void TRestoreDialog::edtFilterChange() {
    if (!FModel)
        return;
    TRestoreTree& tree = FModel->Tree();
    const int current = FModel->NodeOf(tvFiles->currentIndex());
    if (!tree.Filtered()) {
        FExpandedUnfiltered.clear();
        for (int node = 0; node < tree.NodeCount(); ++node)
            if (tree.HasChildren(node) && tvFiles->isExpanded(FModel->IndexOf(node)))
                FExpandedUnfiltered.push_back(node);
    }
    FModel->SetFilter(edtFilter->text().toStdString());
    if (tree.Filtered() && tree.ShownFileCount() <= kOpenAllLimit) {
        tvFiles->expandAll();
    } else if (tree.Filtered()) {
        tvFiles->expand(FModel->IndexOf(TRestoreTree::kRoot));
    } else {
        for (const int node : FExpandedUnfiltered)
            tvFiles->expand(FModel->IndexOf(node));
    }
    // The row the user was on stays current while it is shown.
    if (current >= 0 && tree.IsShown(current)) {
        tvFiles->setCurrentIndex(FModel->IndexOf(current));
        tvFiles->scrollTo(tvFiles->currentIndex());
    }
    vstFileListChange();
}

} // namespace vk
