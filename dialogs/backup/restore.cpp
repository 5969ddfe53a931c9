/*
 * Shows the files of one restore point as a tree with ticks and restores the ticked ones to a
 * chosen folder. The first show loads the file list and builds the model; until then FModel is
 * null. The click handler stays inside the run until it ends: the hooks only note the current node
 * and the cleared ticks in FRunNode and FRunUnchecked, and FollowRun carries both to the tree. The
 * file list is passed in and handed back, so that the next opening can reuse it.
 */
#include "dialogs/backup/restore.h"

#include "archive/restore_run.h"
#include "dialogs/backup/frmProgress.h"
#include "dialogs/backup/grid_delegate.h"
#include "dialogs/backup/overchoise.h"
#include "dialogs/backup/restore_model.h"
#include "dialogs/view/fileview.h"
#include "qtcommon/filedlg.h"
#include "qtcommon/kmsg.h"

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

// Returns a reference to the one opener all these dialogs share, so SetFileViewOpener can assign
// through it.
TFileViewOpener& FileViewOpener() {
    static TFileViewOpener opener = ExecFileView;
    return opener;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Otherwise Enter in the folder or filter field would press one of the dialog's buttons.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void TfrmVKRestore::SetFileViewOpener(TFileViewOpener opener) {
    // An empty opener puts the standard file view back.
    FileViewOpener() = opener ? std::move(opener) : ExecFileView;
}

// The list may be null or belong to another point; FormShow checks that before using it.
TfrmVKRestore::TfrmVKRestore(QWidget* parent, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList> opened)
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

    vstFileList = new QTreeView(this);
    vstFileList->setObjectName("vstFileList");
    // Lets the view take one row's height for all rows instead of measuring each, which matters in
    // a long file list.
    vstFileList->setUniformRowHeights(true);
    vstFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    vstFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstFileList->setAllColumnsShowFocus(true);
    vstFileList->setItemDelegate(new TGridDelegate(vstFileList));
    vstFileList->header()->setSectionsMovable(true);
    vstFileList->header()->setMinimumSectionSize(30);
    vstFileList->header()->setDefaultSectionSize(70);

    btnView = NewButton("View...", "btnView", this);
    // Stays off until vstFileListChange finds a file row current.
    btnView->setEnabled(false);
    btnRestore = NewButton("Restore", "btnRestore", this);
    btnClose = NewButton("Close", "btnClose", this);

    connect(btnRestoreFolder, &QPushButton::clicked, this, &TfrmVKRestore::btnRestoreFolderClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmVKRestore::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnView, &QPushButton::clicked, this, &TfrmVKRestore::vstFileListDblClick);
    connect(vstFileList, &QTreeView::doubleClicked, this, &TfrmVKRestore::vstFileListDblClick);
    connect(edtFilter, &QLineEdit::textChanged, this, &TfrmVKRestore::edtFilterChange);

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
    layout->addWidget(vstFileList, 1);
    layout->addLayout(buttons);

    setMinimumSize(420, 350);
    resize(550, 411);
}

TfrmVKRestore::~TfrmVKRestore() = default;

void TfrmVKRestore::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can get further show events; the list is loaded and the folder field filled only on
    // the first.
    if (FShown)
        return;
    FShown = true;
    // exec() shows the dialog before it starts its event loop, so a reject from inside the show
    // would have no loop to end. The zero timer delays it until the loop runs.
    if (!FormShow())
        QTimer::singleShot(0, this, &QDialog::reject);
}

// Builds the tree of the opened restore point.
bool TfrmVKRestore::FormShow() {
    std::unique_ptr<TRestoreTree> tree;
    try {
        // A list of the same point is reused; a missing one or one of another point is built anew.
        if (!FFiles || FFiles->Point() != FPointIndex)
            FFiles = std::make_shared<const TEffectiveList>(FPBF.EffectiveList(FPointIndex, false));
        tree = std::make_unique<TRestoreTree>(FPBF.FProjectName, FPointIndex, FFiles->Files());
    } catch (const std::exception& e) {
        // After a failure neither list nor model is left, and the dialog closes itself.
        FFiles.reset();
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
        return false;
    }
    // Set only after everything in the try block has succeeded, so a model that exists has a
    // complete tree.
    FModel = new TRestoreTreeModel(std::move(tree), this);
    vstFileList->setModel(FModel);
    // The view creates its selection model in setModel, so this connection can't be made in the
    // constructor.
    connect(vstFileList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmVKRestore::vstFileListChange);
    const int widths[] = {width() - FixedColumnsWidth(), 40, DateColumnWidth(), 70};
    for (int column = 0; column < 4; ++column)
        vstFileList->setColumnWidth(column, widths[column]);
    vstFileList->expand(FModel->IndexOf(TRestoreTree::kRoot));
    edtRestoreFolder->setText(QString::fromStdString(FPBF.FProjectFolder));
    raise();
    activateWindow();
    return true;
}

// The date column is 110 pixels wide, or wider when the font needs it; the file column gets
// what is left of the window beside the other columns.
int TfrmVKRestore::DateColumnWidth() const {
    return std::max(110, vstFileList->fontMetrics().horizontalAdvance("8888.88.88  88:88") + 12);
}

int TfrmVKRestore::FixedColumnsWidth() const {
    // 270 is the 40, 110 and 70 pixels of the other columns plus 50 to spare. In a window 550 wide
    // the file column gets 280; if the font needs a date column of 130, the sum is 290 and the
    // file column gets 260.
    return 270 + DateColumnWidth() - 110;
}

void TfrmVKRestore::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes also arrive before the load, when the view has no columns yet.
    if (FModel)
        vstFileList->setColumnWidth(0, event->size().width() - FixedColumnsWidth());
}

// Escape acts as "Close", which a run disables.
void TfrmVKRestore::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // click() does nothing on a disabled button, while the base class would reject the dialog
        // even during a run.
        btnClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmVKRestore::closeEvent(QCloseEvent* event) {
    // Closing through the window system follows the same rule as the button: no closing while a
    // run has it disabled.
    if (!btnClose->isEnabled())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool TfrmVKRestore::IsFileNode(int node) const {
    // A negative node stands for no row, so it must be ruled out before the tree is asked.
    return FModel && node >= 0 && FModel->Tree().Node(node).IsFile;
}

void TfrmVKRestore::vstFileListChange() {
    btnView->setEnabled(IsFileNode(FModel->NodeOf(vstFileList->currentIndex())));
}

void TfrmVKRestore::vstFileListDblClick() {
    const int node = FModel ? FModel->NodeOf(vstFileList->currentIndex()) : -1;
    // Serves both the double click and the View button; a folder row or an empty selection opens
    // nothing.
    if (vstFileList->selectionModel()->selectedRows().size() != 1 || !IsFileNode(node))
        return;
    // The point comes from the node itself, not from FPointIndex.
    FileViewOpener()(this, FPBF, FModel->Tree().NodePath(node), FModel->Tree().Node(node).PointIndex);
}

void TfrmVKRestore::btnRestoreFolderClick() {
    // An empty result means that no folder was chosen, and the typed one stays.
    const QString folder = TFileDialog::GetExistingDirectory(this, "Choose folder to restore", QString());
    if (!folder.isEmpty())
        edtRestoreFolder->setText(folder);
}

// Events are processed during a run, so without this a click could start a second run or close the
// dialog under the first.
void TfrmVKRestore::EnableControls(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{btnView, btnClose, btnRestore, edtRestoreFolder,
                                                            btnRestoreFolder, vstFileList, cbPath, edtFilter})
        control->setEnabled(enabled);
}

void TfrmVKRestore::btnRestoreClick() {
    // A partly ticked root passes; only a tree without a single tick is turned away.
    if (!FModel || FModel->Tree().Check(TRestoreTree::kRoot) == TCheckState::Unchecked) {
        ErrorBox(this, "Error!", "No files selected!");
        return;
    }
    EnableControls(false);
    try {
        RunRestore();
    } catch (const std::exception& e) {
        // Both windows go before the message is shown, so that they don't stay open beside it.
        FProgress.reset();
        FOverwrite.reset();
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
    }
    // Shows what the hooks noted since the last timer tick, also after an exception, so the ticks
    // match what the run got done.
    FollowRun();
    FProgress.reset();
    FOverwrite.reset();
    EnableControls(true);
}

void TfrmVKRestore::RunRestore() {
    TRestoreTree& tree = FModel->Tree();
    // The number of ticked files is the bar's maximum, counted before the run starts to clear
    // ticks.
    FFileCount = static_cast<int>(tree.CheckedFiles().size());
    FProgress = std::make_unique<TfrmProgress>(this);
    FProgress->SetCaption("Restoring selected project files...");
    FProgress->SetText("");
    FProgress->ProgressSetMax(FFileCount);
    FProgress->Show();
    // One question dialog serves the whole run.
    FOverwrite = std::make_unique<TfrmVKOverwitre>(this);
    const std::string target = RestoreTargetFolder(edtRestoreFolder->text().toStdString());
    // The field shows the folder really used, which can differ from the typed text.
    edtRestoreFolder->setText(QString::fromStdString(target));

    // The row of the file at hand and the cleared ticks follow the run on a timer, as the
    // progress window does: moving and repainting the tree for every file would cost more
    // than restoring it.
    FRunNode = -1;
    FRunUnchecked.clear();
    QTimer follow;
    follow.setInterval(TfrmProgress::kRefreshInterval);
    // The timer can fire only when something inside the run processes events.
    connect(&follow, &QTimer::timeout, this, &TfrmVKRestore::FollowRun);
    follow.start();
    TRestoreRunHooks hooks;
    // Only notes the node, so a later file simply replaces one that was not shown yet.
    hooks.OnFile = [this](int node) { FRunNode = node; };
    hooks.Ask = [this](const TOverwriteQuestion& question, int preselected) {
        // Selects the row of the file in question before the dialog asks about it.
        FollowRun();
        return FOverwrite->Ask(question, preselected);
    };
    hooks.OnUnchecked = [this](int node) { FRunUnchecked.push_back(node); };
    // Stays false if the run throws; only an outcome that is not finished sets it.
    FCancelled = false;
    const TRestoreOutcome outcome =
        RestoreCheckedFiles(FPBF, *FFiles, tree, target, {cbPath->isChecked()}, *FProgress, hooks);
    FCancelled = !outcome.Finished;
    if (!outcome.Failures.empty()) {
        // The message box runs its own event loop, in which the timer would go on firing. The tree
        // gets its last update by hand, and the progress window closes before the message opens.
        follow.stop();
        FollowRun();
        FProgress.reset();
        ErrorBox(this, "Error!", QString::fromStdString(RestoreFailureList(outcome.Failures)));
    }
}

// Brings the tree up to the run: the row of the file at hand, the ticks cleared so far.
void TfrmVKRestore::FollowRun() {
    // -1 means that no new file has begun since the last call. If nodes 7, 8 and 9 pass between
    // two ticks, only 9 is selected and scrolled to.
    if (FRunNode >= 0) {
        const QModelIndex index = FModel->IndexOf(FRunNode);
        vstFileList->setCurrentIndex(index);
        vstFileList->scrollTo(index, QAbstractItemView::PositionAtCenter);
        FRunNode = -1;
    }
    FModel->NodesCheckChanged(FRunUnchecked);
    // Emptied after use, so that each cleared tick is reported to the model once.
    FRunUnchecked.clear();
}

void ExecRestoreDialog(QWidget* owner, TPBF& pbf, int pointIndex, std::shared_ptr<const TEffectiveList>& opened) {
    TfrmVKRestore dialog(owner, pbf, pointIndex, opened);
    dialog.exec();
    // Gives the caller the list the dialog ended with, to pass in at the next opening.
    opened = dialog.Files();
}

} // namespace vk
