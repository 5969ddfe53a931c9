/*
 * Runs one form in two modes, chosen by whether an archive pointer was given. Without one, Save
 * checks the fields, asks before overwriting and creates a new archive file; with one, the first
 * showing fills the fields from the archive and Save writes the changed properties back. The
 * exclusion lists travel as text in FMasksText and FFoldersText, which the exclusions dialog edits
 * and only Save writes out. The two Exec functions at the end wrap these modes and report the
 * outcome.
 */
#include "dialogs/project/project_properties_dialog.h"

#include "archive/archive_in_use.h"
#include "archive/pbf.h"
#include "dialogs/project/exclusions_dialog.h"
#include "qtcommon/file_dialogs.h"
#include "qtcommon/message_box.h"
#include "support/stored_text.h"
#include "window_rules/project_fields.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vk {

namespace {

QLineEdit* NewEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QToolButton* NewPicker(const char* name, QStyle::StandardPixmap icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(QApplication::style()->standardIcon(icon));
    return button;
}

// A caption above an edit with its picker button.
QVBoxLayout* LabelledRow(const QString& caption, QWidget* edit, QWidget* picker, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    // The project name row has no picker and passes null.
    if (picker)
        row->addWidget(picker);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLabel(caption, parent));
    column->addLayout(row);
    return column;
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

} // namespace

// The archive is borrowed, not owned, and must outlive the dialog. Null means a new project, and
// the values set in this constructor are then the ones the user starts with.
TProjectPropertiesDialog::TProjectPropertiesDialog(QWidget* parent, TPBF* pbf)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FPBF(pbf) {
    setObjectName("frmVKCreate");
    setWindowTitle("Creating new progect");

    leProjectName = NewEdit("leProjectName", this);
    leProjectFolder = NewEdit("leProjectFolder", this);
    sbProjectFolder = NewPicker("sbProjectFolder", QStyle::SP_DirOpenIcon, this);
    leProjectFile = NewEdit("leProjectFile", this);
    sbProjectFile = NewPicker("sbProjectFile", QStyle::SP_DialogSaveButton, this);
    mProjectDesc = new QPlainTextEdit(this);
    mProjectDesc->setObjectName("mProjectDesc");
    mProjectDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field instead of putting a tab character into the description.
    mProjectDesc->setTabChangesFocus(true);

    cbCompression = new QComboBox(this);
    cbCompression->setObjectName("cbCompression");
    // The position in this list is the value given to the archive: 0 for no compression, 1 for
    // Zlib. CreateArchive casts the index to a byte and FormShow sets it from the archive, so
    // reordering the items would change the meaning of both.
    cbCompression->addItems({"No compression", "Zlib compression (level 9)"});
    cbCompression->setCurrentIndex(1);

    rgCompare = new QGroupBox("File compare method:", this);
    rgCompare->setObjectName("rgCompare");
    FCompareItems = new QButtonGroup(this);
    auto* compareItems = new QVBoxLayout(rgCompare);
    const char* compareCaptions[] = {"name, hash", "name, size, date/time"};
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(compareCaptions[i], rgCompare);
        item->setObjectName(QString("rbCompare%1").arg(i));
        // The button's id is the compare index: 0 compares by hash, 1 by size and time.
        // CompareIndex and SetCompareIndex rely on these ids.
        FCompareItems->addButton(item, i);
        compareItems->addWidget(item);
    }
    // The buttons must be in the group before this call. One of them is checked from here on, so
    // CompareIndex does not return the -1 that QButtonGroup gives when nothing is checked.
    SetCompareIndex(0);

    btnExclusions = new QPushButton("Exclusions", this);
    btnExclusions->setObjectName("btnExclusions");
    btnExclusions->setAutoDefault(false);
    btnSave = new QPushButton("Save", this);
    btnSave->setObjectName("btnSave");
    btnSave->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAutoDefault(false);

    connect(sbProjectFolder, &QToolButton::clicked, this, &TProjectPropertiesDialog::sbProjectFolderClick);
    connect(sbProjectFile, &QToolButton::clicked, this, &TProjectPropertiesDialog::sbProjectFileClick);
    connect(btnExclusions, &QPushButton::clicked, this, &TProjectPropertiesDialog::btnExclusionsClick);
    connect(btnSave, &QPushButton::clicked, this, &TProjectPropertiesDialog::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* compression = new QVBoxLayout;
    compression->setSpacing(2);
    compression->addWidget(new QLabel("Compression:", this));
    compression->addWidget(cbCompression);
    compression->addStretch();
    auto* options = new QHBoxLayout;
    options->addLayout(compression, 1);
    options->addWidget(rgCompare, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnExclusions);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(LabelledRow("Project name:", leProjectName, nullptr, this));
    layout->addLayout(LabelledRow("Project folder:", leProjectFolder, sbProjectFolder, this));
    layout->addLayout(LabelledRow("Project backup file:", leProjectFile, sbProjectFile, this));
    layout->addWidget(new QLabel("Project description:", this));
    layout->addWidget(mProjectDesc, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);
    resize(420, 440);
    setFixedSize(size());
}

int TProjectPropertiesDialog::CompareIndex() const {
    return FCompareItems->checkedId();
}

// The index must be 0 or 1; for any other id the group returns null, which is dereferenced here.
// The group is exclusive, so checking one button unchecks the other.
void TProjectPropertiesDialog::SetCompareIndex(int index) {
    FCompareItems->button(index)->setChecked(true);
}

void TProjectPropertiesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The fields are filled on the first showing only; filling them again would overwrite what the
    // user has typed if the dialog were hidden and shown once more.
    if (!FShown)
        FormShow();
    FShown = true;
}

// Loads the open archive into the fields. For a new project there is nothing to load, and the
// constructor's values stay.
void TProjectPropertiesDialog::FormShow() {
    if (!FPBF)
        return;
    const TProjectProperties& properties = FPBF->Properties();
    leProjectName->setText(QString::fromStdString(properties.ProjectName));
    leProjectFolder->setText(QString::fromStdString(properties.ProjectFolder));
    leProjectFile->setText(QString::fromStdString(FPBF->FileName()));
    // The stored description is converted for the memo here, and btnSaveClick converts it back
    // with MemoTextToStored.
    mProjectDesc->setPlainText(QString::fromStdString(StoredTextToMemo(properties.Description)));
    // The file path, the compression and the compare method are shown but locked: they are given
    // when the archive is created, and the SetProperties call in btnSaveClick does not include
    // them.
    leProjectFile->setEnabled(false);
    sbProjectFile->setEnabled(false);
    cbCompression->setCurrentIndex(FPBF->Compression());
    cbCompression->setEnabled(false);
    FMasksText = ListText(properties.ExcludeMasks);
    FFoldersText = ListText(properties.ExcludeFolders);
    btnSave->setEnabled(true);
    btnExclusions->setEnabled(DirectoryExists(properties.ProjectFolder));
    // Mirrors CreateArchive, which passes true for comparing by hash when the index is 0.
    SetCompareIndex(FPBF->HasFlag(pfCompareByHash) ? 0 : 1);
    rgCompare->setEnabled(false);
}

void TProjectPropertiesDialog::sbProjectFolderClick() {
    const QString folder = TFileDialog::GetExistingDirectory(this, "Project folder", leProjectFolder->text());
    if (!folder.isEmpty())
        leProjectFolder->setText(folder);
}

void TProjectPropertiesDialog::sbProjectFileClick() {
    QString start = leProjectFolder->text();
    // The trailing slash marks the text as a folder to start in: /home/me/docs becomes
    // /home/me/docs/, so that docs is not taken for a file name. An empty folder edit is passed on
    // as it is.
    if (!start.isEmpty() && !start.endsWith('/'))
        start += '/';
    const QString file =
        TFileDialog::GetSaveFileName(this, "Project backup file", start, "Project backup file (*.pbf)", "pbf");
    if (file.isEmpty())
        return;
    leProjectFile->setText(file);
    // Remembered so that MayWriteArchive does not ask a second time. If the user edits the path
    // afterwards, the two texts differ and the question comes back.
    FPickedFile = file;
}

void TProjectPropertiesDialog::btnExclusionsClick() {
    // Tested on each click, since the folder can be edited at any time and the exclusions dialog
    // needs an existing one to pick from.
    if (!DirectoryExists(Text(leProjectFolder))) {
        WarningBox(this, "Warning!", kFolderForExclusions);
        return;
    }
    TExclusionsDialog exclusions(this);
    exclusions.FProjectFolder = ProjectFolderPath(Text(leProjectFolder));
    exclusions.SetMasksText(FMasksText);
    exclusions.SetFoldersText(FFoldersText);
    // Cancel leaves both texts as they were. After OK they are only kept in this dialog, so
    // cancelling it later drops the new exclusions too.
    if (exclusions.exec() != QDialog::Accepted)
        return;
    FMasksText = exclusions.MasksText();
    FFoldersText = exclusions.FoldersText();
}

void TProjectPropertiesDialog::btnSaveClick() {
    // An empty answer means the fields are acceptable; otherwise it is the message to show, and
    // the dialog stays open.
    const std::string problem = ProjectFieldsProblem(Text(leProjectName), Text(leProjectFolder), Text(leProjectFile));
    if (!problem.empty()) {
        WarningBox(this, "Warning!", QString::fromStdString(problem));
        return;
    }
    const std::string folder = ProjectFolderPath(Text(leProjectFolder));
    const std::string description = MemoTextToStored(mProjectDesc->toPlainText().toStdString());
    // Both ways of saving can throw, and the error is shown with the fields still in place for
    // another try. When CreateArchive returns false, the user has already seen a warning or
    // declined the replacement, so no further message follows.
    try {
        if (FPBF)
            FPBF->SetProperties(
                {Text(leProjectName), description, folder, SplitListText(FMasksText), SplitListText(FFoldersText)});
        else if (!CreateArchive(folder, description))
            return;
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
        return;
    }
    // Reached only after the write succeeded, so an accepted result tells the Exec functions that
    // the data was saved.
    accept();
}

// An existing file is replaced only when no one uses it as an archive and the user agrees.
bool TProjectPropertiesDialog::MayWriteArchive(const QString& file) {
    // exists() follows symbolic links and is false for a link whose target is gone, so links are
    // tested separately and such a path still goes through the checks below.
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return true;
    const std::string path = file.toStdString();
    // The test is optional, and calling an empty std::function would throw, so it is checked
    // first. An attached archive is refused outright, even if the save picker has already asked
    // about replacing it.
    if (FIsAttached && FIsAttached(path)) {
        WarningBox(this, "Warning!",
                   QString("The file \"%1\" is a project backup file attached in the project list.\r\nIt cannot be "
                           "replaced; enter another file name.")
                       .arg(file));
        return false;
    }
    if (ArchiveInUse(path)) {
        WarningBox(this, "Warning!",
                   QString("The file \"%1\" is in use by another program.\r\nIt cannot be replaced; enter another "
                           "file name.")
                       .arg(file));
        return false;
    }
    if (file == FPickedFile)
        return true;
    return WarningQuestionBox(this, "Warning!",
                              QString("The file \"%1\" already exists.\r\nReplace it with an empty project backup "
                                      "file? Everything it holds will be lost.")
                                  .arg(file));
}

// Returns false when the file may not be written; failures while writing leave as exceptions for
// btnSaveClick to show.
bool TProjectPropertiesDialog::CreateArchive(const std::string& folder, const std::string& description) {
    // The archive is attached by its full path, whatever folder the program runs in.
    const QString file = QFileInfo(leProjectFile->text()).absoluteFilePath();
    // The edit gets the full path because ExecNewProjectDialog returns its text: demo.pbf entered
    // while running in /home/me becomes /home/me/demo.pbf. MayWriteArchive also compares this full
    // form with the picked file.
    leProjectFile->setText(file);
    if (!MayWriteArchive(file))
        return false;
    // This object lives only for the creation; the caller receives the path, not the open archive.
    TPBF pbf(file.toStdString());
    pbf.CreateNew(Text(leProjectName), description, folder, FMasksText, FFoldersText, CompareIndex() == 0,
                  static_cast<std::uint8_t>(cbCompression->currentIndex()));
    return true;
}

// The path is read from the edit after the dialog closes, which works because the dialog object
// still exists until this function returns.
QString ExecNewProjectDialog(QWidget* owner, const TAttachedTest& isAttached) {
    TProjectPropertiesDialog dialog(owner);
    dialog.FIsAttached = isAttached;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.leProjectFile->text();
}

bool ExecProjectProperties(QWidget* owner, TPBF& pbf) {
    TProjectPropertiesDialog dialog(owner, &pbf);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vk
