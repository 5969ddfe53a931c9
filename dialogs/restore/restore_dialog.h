#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vk {

class TProgressWindow;
class TOverwriteDialog;
class TEffectiveList;
class TPBF;
class TRestoreTreeModel;

// Opens the file history viewer for one stored file; tests put their own in (an empty one brings
// the viewer back).
using TFileViewOpener = std::function<void(QWidget* owner, TPBF& pbf, const std::string& relativeName, int pointIndex)>;

// "Restore": one restore point as a tree of folders and files with three-state ticks; writes the
// ticked files into a folder of the user's choice.
class TRestoreDialog : public QDialog {
    Q_OBJECT
public:
    // `opened`, when it is the list of `pointIndex`, is shown without reading the archive again.
    TRestoreDialog(QWidget* parent, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList> opened = nullptr);
    ~TRestoreDialog() override;

    static void SetFileViewOpener(TFileViewOpener opener);

    TRestoreTreeModel* Model() const { return FModel; }
    bool Cancelled() const { return FCancelled; }
    // The restore point's list, once shown; null when it could not be read.
    const std::shared_ptr<const TEffectiveList>& Files() const { return FFiles; }
    int FileCount() const { return FFileCount; }

    void btnRestoreClick();
    void btnRestoreFolderClick();
    void vstFileListDblClick();
    void edtFilterChange();
    void EnableControls(bool enabled);

    TPBF& FPBF;
    const int FPointIndex;

    QLineEdit* edtRestoreFolder = nullptr;
    QPushButton* btnRestoreFolder = nullptr;
    QCheckBox* cbPath = nullptr;
    QLineEdit* edtFilter = nullptr;
    QTreeView* tvFiles = nullptr;
    QPushButton* btnView = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormShow();
    void vstFileListChange();
    bool IsFileNode(int node) const;
    int DateColumnWidth() const;
    int FixedColumnsWidth() const;
    void RunRestore();
    void FollowRun();

    std::shared_ptr<const TEffectiveList> FFiles; // what the tree was made from
    TRestoreTreeModel* FModel = nullptr;
    int FRunNode = -1;              // the file the run is at
    std::vector<int> FRunUnchecked; // files the run has unticked since the view last followed
    std::unique_ptr<TProgressWindow> FProgress;
    std::unique_ptr<TOverwriteDialog> FOverwrite;
    std::vector<int> FExpandedUnfiltered; // folders open before the filter, opened again when it is cleared
    bool FShown = false;
    bool FCancelled = false;
    int FFileCount = 0;
};

// Shows the restore dialog for restore point `pointIndex` of the archive. `opened`: the list of
// the restore point opened last, used when it is this one's, and then the list shown.
void ExecRestoreDialog(QWidget* owner, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList>& opened);

} // namespace vk
