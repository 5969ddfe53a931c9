/*
 * Edits two lists, file masks and folders, that the caller hands in as text before the dialog runs
 * and reads back after OK. Both pairs of text methods go through the list widgets, which hold the
 * only copy of the entries while the dialog is open. Folder entries are converted on the way in
 * and out, since they are shown in another form than they are stored. Templates replace or save
 * both lists at once. FProjectFolder has to be set before a folder is added, because picked
 * folders are turned into entries against it.
 */
#include "dialogs/project/exclusions_dialog.h"

#include "qtcommon/file_dialogs.h"
#include "qtcommon/message_box.h"
#include "support/exclusions.h"
#include "support/paths.h"
#include "support/stored_text.h"
#include "window_rules/exclusion_folder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vk {

namespace {

constexpr const char* kTemplateFilter = "Exclude templates (*.etl)";

// Auto-default is off so that a button gaining the focus does not take the default role from OK;
// btnOk gets that role explicitly in the constructor.
QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QListWidget* NewList(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// A group: its label on top, the list with buttons beside it, and an optional row below.
QGroupBox* NewGroup(const QString& title, const QString& label, QListWidget* list,
                    std::initializer_list<QPushButton*> buttons, QLayout* below, QWidget* parent) {
    // The new layouts have no parent of their own: the grid belongs to the group, and adding the
    // side column and the optional row to the grid hands them and their widgets to the group as
    // well.
    auto* group = new QGroupBox(title, parent);
    auto* side = new QVBoxLayout;
    for (QPushButton* button : buttons)
        side->addWidget(button);
    // The stretch takes the spare height, so the buttons stay at the top beside the list.
    side->addStretch();
    auto* grid = new QGridLayout(group);
    auto* caption = new QLabel(label, group);
    caption->setWordWrap(true);
    grid->addWidget(caption, 0, 0, 1, 2);
    grid->addWidget(list, 1, 0);
    grid->addLayout(side, 1, 1);
    // Only the masks group passes a row, the edit with its Add button; the folders group passes
    // null and ends after the list.
    if (below)
        grid->addLayout(below, 2, 0, 1, 2);
    return group;
}

} // namespace

// The window flags leave out the close button, so the mouse can leave the dialog only through OK
// or Cancel; Escape still rejects, as in any QDialog.
TExclusionsDialog::TExclusionsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmVKExclusions");
    setWindowTitle("Exclusions");

    lbMasks = NewList("lbMasks", this);
    edtMask = new QLineEdit(this);
    edtMask->setObjectName("edtMask");
    btnMaskAdd = NewButton("Add", "btnMaskAdd", this);
    btnMaskRemove = NewButton("Remove", "btnMaskRemove", this);
    btnMaskClear = NewButton("Clear", "btnMaskClear", this);
    lbFolders = NewList("lbFolders", this);
    btnFolderAdd = NewButton("Add", "btnFolderAdd", this);
    btnFolderRemove = NewButton("Remove", "btnFolderRemove", this);
    btnFolderClear = NewButton("Clear", "btnFolderClear", this);
    btnTemplateSave = NewButton("Save template", "btnTemplateSave", this);
    btnTemplateLoad = NewButton("Load template", "btnTemplateLoad", this);
    btnOk = NewButton("OK", "btnOk", this);
    btnOk->setDefault(true);
    btnCancel = NewButton("Cancel", "btnCancel", this);
    // The lists start empty and without a selection, so these four have nothing to work on yet.
    // Selection changes enable the Remove buttons, and UpdateClearButtons or an Add enables the
    // Clear buttons.
    for (QPushButton* button : {btnMaskRemove, btnMaskClear, btnFolderRemove, btnFolderClear})
        button->setEnabled(false);

    auto* maskRow = new QHBoxLayout;
    maskRow->addWidget(edtMask);
    maskRow->addWidget(btnMaskAdd);
    auto* gbFiles = NewGroup("File masks: ", "Files that matches following masks will not be backuped:", lbMasks,
                             {btnMaskRemove, btnMaskClear}, maskRow, this);
    gbFiles->setObjectName("gbFiles");
    auto* gbFolders = NewGroup("Folders:", "Folders, listed below, will be skipped (with subfolders):", lbFolders,
                               {btnFolderAdd, btnFolderRemove, btnFolderClear}, nullptr, this);
    gbFolders->setObjectName("gbFolders");

    auto* groups = new QHBoxLayout;
    groups->addWidget(gbFiles);
    groups->addWidget(gbFolders);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTemplateSave);
    buttons->addWidget(btnTemplateLoad);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addLayout(buttons);

    connect(btnMaskAdd, &QPushButton::clicked, this, &TExclusionsDialog::btnMaskAddClick);
    connect(btnMaskRemove, &QPushButton::clicked, this, &TExclusionsDialog::btnMaskRemoveClick);
    connect(btnMaskClear, &QPushButton::clicked, this, &TExclusionsDialog::btnMaskClearClick);
    connect(btnFolderAdd, &QPushButton::clicked, this, &TExclusionsDialog::btnFolderAddClick);
    connect(btnFolderRemove, &QPushButton::clicked, this, &TExclusionsDialog::btnFolderRemoveClick);
    connect(btnFolderClear, &QPushButton::clicked, this, &TExclusionsDialog::btnFolderClearClick);
    connect(btnTemplateSave, &QPushButton::clicked, this, &TExclusionsDialog::btnTemplateSaveClick);
    connect(btnTemplateLoad, &QPushButton::clicked, this, &TExclusionsDialog::btnTemplateLoadClick);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbMasks, &QListWidget::itemSelectionChanged, this,
            [this] { btnMaskRemove->setEnabled(!lbMasks->selectedItems().isEmpty()); });
    connect(lbFolders, &QListWidget::itemSelectionChanged, this,
            [this] { btnFolderRemove->setEnabled(!lbFolders->selectedItems().isEmpty()); });
    resize(640, 340);
    setFixedSize(size());
}

// Replaces the whole list rather than appending. The Clear buttons are not touched here, so a
// caller that fills a list while the dialog is visible must call UpdateClearButtons afterwards.
void TExclusionsDialog::SetEntries(QListWidget* list, const TStringList& entries) {
    list->clear();
    for (const std::string& entry : entries)
        list->addItem(QString::fromStdString(entry));
}

TStringList TExclusionsDialog::Entries(const QListWidget* list) {
    TStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->item(i)->text().toStdString());
    return entries;
}

void TExclusionsDialog::SetMasksText(const std::string& text) {
    SetEntries(lbMasks, SplitListText(text));
}

// Takes folders in their stored form; SetFolderEntries turns them into the shown form.
void TExclusionsDialog::SetFoldersText(const std::string& text) {
    SetFolderEntries(SplitListText(text));
}

// Folders show with '/', as typed on Linux; the lists keep the archive's backslashes.
void TExclusionsDialog::SetFolderEntries(const TStringList& entries) {
    TStringList shown;
    for (const std::string& entry : entries)
        shown.push_back(ToNativeName(entry));
    SetEntries(lbFolders, shown);
}

// The reverse of SetFolderEntries: an entry shown as docs/old is returned as docs\old. Everything
// that leaves the dialog, the list text as well as a template, has to take the folders from here
// and not straight from lbFolders.
TStringList TExclusionsDialog::FolderEntries() const {
    TStringList entries;
    for (const std::string& entry : Entries(lbFolders))
        entries.push_back(ToStoredName(entry));
    return entries;
}

// The masks *.tmp and *.bak give "*.tmp", CR LF, "*.bak", CR LF; an empty list gives an empty
// text.
std::string TExclusionsDialog::MasksText() const {
    return ListText(Entries(lbMasks));
}

std::string TExclusionsDialog::FoldersText() const {
    return ListText(FolderEntries());
}

// The caller fills the lists before exec(), so the Clear buttons are brought in line with them
// here.
void TExclusionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateClearButtons();
}

// Enter in the mask edit adds what was typed; elsewhere it is OK.
void TExclusionsDialog::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main Enter key and Key_Enter the one on the keypad, so both are tested.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == edtMask) {
        // Returning without the base call matters: QDialog would answer the same key by pressing
        // the default button, OK, and the dialog would close with the mask still in the edit.
        btnMaskAddClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TExclusionsDialog::UpdateClearButtons() {
    btnMaskClear->setEnabled(lbMasks->count() > 0);
    btnFolderClear->setEnabled(lbFolders->count() > 0);
}

// A mask that fails the check stays in the edit so that it can be corrected; an accepted one is
// moved to the end of the list. Masks already listed are not looked for, so the same mask can be
// added twice.
void TExclusionsDialog::btnMaskAddClick() {
    const std::string mask = edtMask->text().toStdString();
    if (!IsValidMaskText(mask)) {
        ErrorBox(this, "Error!", kInvalidFileMask);
        return;
    }
    if (mask.empty())
        return;
    lbMasks->addItem(QString::fromStdString(mask));
    edtMask->clear();
    btnMaskClear->setEnabled(true);
}

void TExclusionsDialog::btnMaskRemoveClick() {
    // An item can be the current one without being selected, so both are tested. The question
    // comes last in the condition and is asked only when there is something to delete.
    QListWidgetItem* selected = lbMasks->currentItem();
    if (!selected || !selected->isSelected() || !QuestionBox(this, "Warning!", "Delete selected masks?"))
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    delete selected;
    btnMaskRemove->setEnabled(false);
    UpdateClearButtons();
}

// After the list is emptied, neither masks button has anything to act on, so both are switched off
// directly without counting.
void TExclusionsDialog::btnMaskClearClick() {
    if (!QuestionBox(this, "Warning!", "Delete all file masks?"))
        return;
    lbMasks->clear();
    btnMaskRemove->setEnabled(false);
    btnMaskClear->setEnabled(false);
}

// Picking starts in the project folder. Cancelling the picker ends quietly, while a folder that
// ExcludedFolderEntry turns into an empty entry is reported as one that cannot be added.
void TExclusionsDialog::btnFolderAddClick() {
    const QString picked =
        TFileDialog::GetExistingDirectory(this, "Choose folder to exclude", QString::fromStdString(FProjectFolder));
    if (picked.isEmpty())
        return;
    const std::string entry = ExcludedFolderEntry(FProjectFolder, picked.toStdString());
    if (entry.empty()) {
        ErrorBox(this, "Error!", kCannotAddFolder);
        return;
    }
    // The entry comes back in stored form and is converted for display, as SetFolderEntries does;
    // FolderEntries converts it back later.
    lbFolders->addItem(QString::fromStdString(ToNativeName(entry)));
    btnFolderClear->setEnabled(true);
}

void TExclusionsDialog::btnFolderRemoveClick() {
    QListWidgetItem* selected = lbFolders->currentItem();
    if (!selected || !selected->isSelected() || !QuestionBox(this, "Warning!", "Delete exclude folders?"))
        return;
    delete selected;
    btnFolderRemove->setEnabled(false);
    UpdateClearButtons();
}

void TExclusionsDialog::btnFolderClearClick() {
    if (!QuestionBox(this, "Warning!", "Delete all excluded folders?"))
        return;
    lbFolders->clear();
    btnFolderRemove->setEnabled(false);
    btnFolderClear->setEnabled(false);
}

// Writes what the lists hold now, including changes not yet confirmed with OK.
void TExclusionsDialog::btnTemplateSaveClick() {
    const QString path = TFileDialog::GetSaveFileName(this, "Save template", QString(), kTemplateFilter, "etl");
    if (path.isEmpty())
        return;
    // A failed write is shown and the dialog stays open with its lists intact; Qt does not support
    // exceptions that leave a slot and pass through its event loop.
    try {
        SaveExclusionTemplate(path.toStdString(), {Entries(lbMasks), FolderEntries()});
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
    }
}

void TExclusionsDialog::btnTemplateLoadClick() {
    const QStringList paths = TFileDialog::GetOpenFileNames(this, "Load template", kTemplateFilter);
    if (paths.isEmpty())
        return;
    try {
        // The whole template is loaded before either list changes, so a file that cannot be read
        // leaves the present entries as they were. Only the first picked file is used, and its
        // lists replace the old ones instead of being merged with them.
        const TExclusionTemplate lists = LoadExclusionTemplate(paths.first().toStdString());
        SetEntries(lbMasks, lists.Masks);
        SetFolderEntries(lists.Folders);
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
        return;
    }
    // The freshly filled lists have no selection, and either of them may have become empty or
    // gained entries, so all four buttons are set again.
    btnMaskRemove->setEnabled(false);
    btnFolderRemove->setEnabled(false);
    UpdateClearButtons();
}

} // namespace vk
