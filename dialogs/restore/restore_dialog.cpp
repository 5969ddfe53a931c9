/*
 * Lets the user pick files of one restore point and writes them to a folder. The first show calls
 * FormShow, which gets the file list, builds the tree and gives it to the model; until that
 * succeeds FModel is null. btnRestoreClick disables the controls, has RunRestore do the work and
 * enables them again. During a run two hooks just record progress in FRunNode and FRunUnchecked,
 * and FollowRun later carries it to the view. A disabled btnClose stands for a run in progress,
 * and both Escape and closing the window go by it.
 */
#include "dialogs/restore/restore_dialog.h"

#include "archive/restore_run.h"
#include "dialogs/common/grid_delegate.h"
#include "dialogs/common/progress_window.h"
#include "dialogs/restore/overwrite_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "dialogs/view/file_history_viewer.h"
#include "qtcommon/file_dialogs.h"
#include "qtcommon/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace vk {

namespace {

// One opener shared by all restore dialogs, created on first use. It is returned by reference so
// that SetFileViewOpener can replace it.
TFileViewOpener& FileViewOpener() {
    static TFileViewOpener opener = ExecFileView;
    return opener;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a dialog are auto-default, so without this Enter in the folder or filter
    // field would press one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void TRestoreDialog::SetFileViewOpener(TFileViewOpener opener) {
    FileViewOpener() = opener ? std::move(opener) : ExecFileView;
}

// Builds the controls only; the archive is read on the first show. The window flags give a title
// bar without a close button.
TRestoreDialog::TRestoreDialog(QWidget* parent, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList> opened)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FPBF(pbf), FPointIndex(pointIndex),
      FFiles(std::move(opened)) {
    setObjectName("frmVKRestore");
    setWindowTitle("Restore");

    edtRestoreFolder = new QLineEdit(this);
    edtRestoreFolder->setObjectName("edtRestoreFolder");
    btnRestoreFolder = NewButton(">>", "btnRestoreFolder", this);
    btnRestoreFolder->setFixedWidth(32);
    cbPath = new QCheckBox("Restore paths", this);
    cbPath->setObjectName("cbPath");
    cbPath->setChecked(true);

    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName("edtFilter");
    edtFilter->setPlaceholderText("Filter: name or path, * and ? allowed");
    edtFilter->setClearButtonEnabled(true);

    tvFiles = new QTreeView(this);
    tvFiles->setObjectName("vstFileList");
    tvFiles->setUniformRowHeights(true);
    tvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    tvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFiles->setAllColumnsShowFocus(true);
    tvFiles->setItemDelegate(new TGridDelegate(tvFiles));
    tvFiles->header()->setSectionsMovable(true);
    tvFiles->header()->setMinimumSectionSize(30);
    tvFiles->header()->setDefaultSectionSize(70);

    btnView = NewButton("View...", "btnView", this);
    btnView->setEnabled(false);
    btnRestore = NewButton("Restore", "btnRestore", this);
    btnClose = NewButton("Close", "btnClose", this);

    connect(btnRestoreFolder, &QPushButton::clicked, this, &TRestoreDialog::btnRestoreFolderClick);
    connect(btnRestore, &QPushButton::clicked, this, &TRestoreDialog::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnView, &QPushButton::clicked, this, &TRestoreDialog::vstFileListDblClick);
    connect(tvFiles, &QTreeView::doubleClicked, this, &TRestoreDialog::vstFileListDblClick);
    connect(edtFilter, &QLineEdit::textChanged, this, &TRestoreDialog::edtFilterChange);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtRestoreFolder);
    folderRow->addWidget(btnRestoreFolder);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnView);
    buttons->addStretch();
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Where to restore files:", this));
    layout->addLayout(folderRow);
    layout->addWidget(cbPath);
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(new QLabel("Files:", this));
    filesRow->addWidget(edtFilter, 1);
    layout->addLayout(filesRow);
    layout->addWidget(tvFiles, 1);
    layout->addLayout(buttons);

    setMinimumSize(420, 350);
    resize(550, 411);
}

TRestoreDialog::~TRestoreDialog() = default;

// Loads on the first show only, so hiding and showing the dialog again keeps the ticks and the
// folder typed in. After a failed load the rejection waits for a zero timer: exec shows the window
// before it starts its event loop, and a reject made inside that show could not end the loop.
void TRestoreDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

// Builds the tree of the opened restore point.
bool TRestoreDialog::FormShow() {
    // Held in a local until everything has been read, so a failure leaves FModel null, which the
    // other handlers test for.
    std::unique_ptr<TRestoreTree> tree;
    try {
        // A list handed in for another restore point is replaced by a fresh read.
        if (!FFiles || FFiles->Point() != FPointIndex)
            FFiles = std::make_shared<const TEffectiveList>(FPBF.EffectiveList(FPointIndex, false));
        tree = std::make_unique<TRestoreTree>(FPBF.ProjectName(), FPointIndex, FFiles->Files());
    } catch (const std::exception& e) {
        // Files() then returns null, and ExecRestoreDialog passes that on instead of a list of
        // some other point.
        FFiles.reset();
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
        return false;
    }
    FModel = new TRestoreTreeModel(std::move(tree), this);
    tvFiles->setModel(FModel);
    // setModel gives the view a new selection model, so this connection can only be made after it.
    connect(tvFiles->selectionModel(), &QItemSelectionModel::currentChanged, this, &TRestoreDialog::vstFileListChange);
    const int widths[] = {width() - FixedColumnsWidth(), 40, DateColumnWidth(), 70};
    for (int column = 0; column < 4; ++column)
        tvFiles->setColumnWidth(column, widths[column]);
    tvFiles->expand(FModel->IndexOf(TRestoreTree::kRoot));
    edtRestoreFolder->setText(QString::fromStdString(FPBF.ProjectFolder()));
    raise();
    activateWindow();
    return true;
}

// The date column is 110 pixels wide, or wider when the font needs it; the file column gets
// what is left of the window beside the other columns.
int TRestoreDialog::DateColumnWidth() const {
    return std::max(110, tvFiles->fontMetrics().horizontalAdvance("8888.88.88  88:88") + 12);
}

// With the date column at 110 the result is 270: the three columns take 40 + 110 + 70 = 220, and
// 50 remain beside them. A date column of 130 gives 290, so the file column loses exactly what the
// date column gains. In the initial window of 550 the file column gets 280.
int TRestoreDialog::FixedColumnsWidth() const {
    return 270 + DateColumnWidth() - 110;
}

// Before FormShow there are no columns to size. Afterwards each resize sets the first column
// again, replacing a width the user dragged it to.
void TRestoreDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (FModel)
        tvFiles->setColumnWidth(0, event->size().width() - FixedColumnsWidth());
}

// Escape acts as "Close", which a run disables.
void TRestoreDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // click does nothing on a disabled button, so a run goes on undisturbed. Returning here
        // keeps QDialog from rejecting the dialog on Escape by itself.
        btnClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Catches close requests that do not come through the button. During a run they are ignored,
// because RunRestore is still working with this dialog's members.
void TRestoreDialog::closeEvent(QCloseEvent* event) {
    if (!btnClose->isEnabled())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// False also for -1, which NodeOf gives when there is no current row; the range test has to
// precede the Node lookup.
bool TRestoreDialog::IsFileNode(int node) const {
    return FModel && node >= 0 && FModel->Tree().Node(node).IsFile;
}

// Needs no test for a null model: the signal is connected after FModel is set, and edtFilterChange
// returns early without one.
void TRestoreDialog::vstFileListChange() {
    btnView->setEnabled(IsFileNode(FModel->NodeOf(tvFiles->currentIndex())));
}

void TRestoreDialog::vstFileListDblClick() {
    const int node = FModel ? FModel->NodeOf(tvFiles->currentIndex()) : -1;
    // The current row can outlive the selection, so both are tested. A double click on a folder
    // ends here and leaves just the view's own expanding.
    if (tvFiles->selectionModel()->selectedRows().size() != 1 || !IsFileNode(node))
        return;
    // The version opened is the one given by the node's own PointIndex, not by the dialog's
    // FPointIndex.
    FileViewOpener()(this, FPBF, FModel->Tree().NodePath(node), FModel->Tree().Node(node).PointIndex);
}

void TRestoreDialog::btnRestoreFolderClick() {
    const QString folder = TFileDialog::GetExistingDirectory(this, "Choose folder to restore", QString());
    if (!folder.isEmpty())
        edtRestoreFolder->setText(folder);
}

void TRestoreDialog::EnableControls(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{btnView, btnClose, btnRestore, edtRestoreFolder,
                                                            btnRestoreFolder, tvFiles, cbPath, edtFilter})
        control->setEnabled(enabled);
}

void TRestoreDialog::btnRestoreClick() {
    if (!FModel || FModel->Tree().Check(TRestoreTree::kRoot) == TCheckState::Unchecked) {
        ErrorBox(this, "Error!", "No files selected!");
        return;
    }
    EnableControls(false);
    try {
        RunRestore();
    } catch (const std::exception& e) {
        // Both windows go before the message, so that neither stays on screen beside it.
        FProgress.reset();
        FOverwrite.reset();
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
    }
    // Picks up what was recorded after the last timer tick. After an exception too, since
    // RunRestore's timer is gone by then.
    FollowRun();
    FProgress.reset();
    FOverwrite.reset();
    EnableControls(true);
}

void TRestoreDialog::RunRestore() {
    TRestoreTree& tree = FModel->Tree();
    // Taken before the run starts, because the run clears ticks as it goes.
    FFileCount = static_cast<int>(tree.CheckedFiles().size());
    FProgress = std::make_unique<TProgressWindow>(this);
    FProgress->SetCaption("Restoring selected project files...");
    FProgress->SetText("");
    FProgress->ProgressSetMax(FFileCount);
    FProgress->Show();
    // One window serves all questions of the run.
    FOverwrite = std::make_unique<TOverwriteDialog>(this);
    const std::string target = RestoreTargetFolder(edtRestoreFolder->text().toStdString());
    // The field shows the folder that is really used, which may differ from what was typed.
    edtRestoreFolder->setText(QString::fromStdString(target));

    // The row of the file at hand and the cleared ticks follow the run on a timer, as the
    // progress window does: moving and repainting the tree for every file would cost more
    // than restoring it.
    FRunNode = -1;
    FRunUnchecked.clear();
    // A local, so it stops however this function is left, by an exception too. It fires only while
    // the run lets Qt process events.
    QTimer follow;
    follow.setInterval(TProgressWindow::kRefreshInterval);
    connect(&follow, &QTimer::timeout, this, &TRestoreDialog::FollowRun);
    follow.start();
    TRestoreRunHooks hooks;
    hooks.OnFile = [this](int node) { FRunNode = node; };
    // The view is brought up to date first, so the row recorded last is on show behind the
    // question.
    hooks.Ask = [this](const TOverwriteQuestion& question, TOverwriteChoice preselected) {
        FollowRun();
        return FOverwrite->Ask(question, preselected);
    };
    hooks.OnUnchecked = [this](int node) { FRunUnchecked.push_back(node); };
    // Stays false when the run throws; Cancelled() reports only a run that returned without
    // finishing.
    FCancelled = false;
    const TRestoreOutcome outcome =
        RestoreCheckedFiles(FPBF, *FFiles, tree, target, {cbPath->isChecked()}, *FProgress, hooks);
    FCancelled = !outcome.Finished;
    if (!outcome.Failures.empty()) {
        // Failures of single files are collected and shown in one message at the end. The timer is
        // stopped and the view updated first, so the tree behind the message is already final.
        follow.stop();
        FollowRun();
        FProgress.reset();
        ErrorBox(this, "Error!", QString::fromStdString(RestoreFailureList(outcome.Failures)));
    }
}

// Brings the tree up to the run: the row of the file at hand, the ticks cleared so far.
void TRestoreDialog::FollowRun() {
    if (FRunNode >= 0) {
        const QModelIndex index = FModel->IndexOf(FRunNode);
        tvFiles->setCurrentIndex(index);
        tvFiles->scrollTo(index, QAbstractItemView::PositionAtCenter);
        // Until the run records another file, further calls leave the current row and the scroll
        // position alone.
        FRunNode = -1;
    }
    FModel->NodesCheckChanged(FRunUnchecked);
    FRunUnchecked.clear();
}

// The dialog gets its own reference to the list. Whatever it ended up with goes back to the caller
// for the next call: the same list, a newly read one, or null after a failed read.
void ExecRestoreDialog(QWidget* owner, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList>& opened) {
    TRestoreDialog dialog(owner, pbf, pointIndex, opened);
    dialog.exec();
    opened = dialog.Files();
}

} // namespace vk
