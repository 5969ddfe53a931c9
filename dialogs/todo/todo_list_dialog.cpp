#include "dialogs/todo/todo_list_dialog.h"

#include "archive/pbf.h"
#include "archive/todo_list.h"
#include "dialogs/common/grid_delegate.h"
#include "dialogs/todo/todo_edit_dialog.h"
#include "qtcommon/message_box.h"
#include "window_rules/todo_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vk {

namespace {

// Where column 0 keeps the Id that btnEditClick(), btnDeleteClick() and CheckedRows() read back.
constexpr int kIdRole = Qt::UserRole;

// Turns auto-default off, so that Enter on a focused list goes to Close, and moving the focus to
// another button does not make that one the default.
QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Only the sign of compare() is defined, hence the mapping to exactly -1, 0 or 1. A prefix sorts
// first: "Fix" against "Fix it" gives -1.
int CompareRows(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Holds pbf by reference, so the archive must live longer than the dialog. Nothing is read from it
// before the dialog is shown.
TToDoListDialog::TToDoListDialog(QWidget* parent, TPBF& pbf)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FPBF(pbf) {
    setObjectName("frmVKToDoList");
    setWindowTitle("ToDo List");

    lvToDoList = new QTreeWidget(this);
    lvToDoList->setObjectName("lvToDoList");
    lvToDoList->setColumnCount(3);
    lvToDoList->setHeaderLabels({"ToDo Item", "Category", "bid"});
    lvToDoList->setRootIsDecorated(false);
    lvToDoList->setUniformRowHeights(true);
    lvToDoList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvToDoList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvToDoList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvToDoList->setItemDelegate(new TGridDelegate(lvToDoList));
    lvToDoList->header()->setSectionsClickable(true);
    lvToDoList->setColumnWidth(0, 320);
    lvToDoList->setColumnWidth(1, 120);
    lvToDoList->setColumnWidth(2, 30);

    btnAdd = NewButton("Add", "btnAdd", this);
    btnEdit = NewButton("Edit", "btnEdit", this);
    btnDelete = NewButton("Delete", "btnDelete", this);
    btnDone = NewButton("Show done", "btnDone", this);
    btnCancel = NewButton("Cancel", "btnCancel", this);
    btnCancel->setVisible(false);
    btnClose = NewButton("Close", "btnClose", this);
    btnClose->setDefault(true);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);

    connect(btnAdd, &QPushButton::clicked, this, &TToDoListDialog::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TToDoListDialog::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TToDoListDialog::btnDeleteClick);
    connect(btnDone, &QPushButton::clicked, this, &TToDoListDialog::btnDoneClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvToDoList, &QTreeWidget::itemSelectionChanged, this, &TToDoListDialog::lvToDoListSelectItem);
    // This signal does not depend on the Edit button being enabled; the slot ignores rows that are
    // not open.
    connect(lvToDoList, &QTreeWidget::itemDoubleClicked, this, &TToDoListDialog::btnEditClick);
    connect(lvToDoList->header(), &QHeaderView::sectionClicked, this, &TToDoListDialog::SortByColumn);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnAdd, btnEdit, btnDelete, btnDone})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvToDoList, 1);
    layout->addLayout(buttons);
    setMinimumSize(520, 260);
    resize(520, 320);
}

// Call it before the dialog is shown: FillList() gives check boxes only to rows it makes while
// FPicking is set.
void TToDoListDialog::SetPickingMode() {
    FPicking = true;
    btnClose->setText("OK");
    btnCancel->setVisible(true);
    btnDone->setEnabled(false);
}

// Each show starts from the archive's current list with done items hidden.
void TToDoListDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FShowDone = false;
    setWindowTitle(QString::fromStdString(FPBF.ProjectName()) + " ToDo List");
    FillList();
}

void TToDoListDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The 200 covers the other columns, 120 + 30, and leaves 50 to spare. At the minimum width of
    // 520 the text column gets 320.
    lvToDoList->setColumnWidth(0, event->size().width() - 200);
}

// Column 2 must hold the plain DonePoint number, because SelectedOpenRow() recognises an open item
// by the text "-1".
void TToDoListDialog::FillRow(QTreeWidgetItem* row, const TToDoItem& item) const {
    row->setText(0, QString::fromStdString(item.Text));
    row->setText(1, QString::fromStdString(item.Category));
    row->setText(2, QString::number(item.DonePoint));
    row->setData(0, kIdRole, item.Id);
    for (int column = 0; column < 3; ++column)
        row->setForeground(column, ColorOfValue(item.Color));
}

// Deletes and rebuilds every row, so selection, ticks, column sorting and any saved row pointers
// are lost.
void TToDoListDialog::FillList() {
    lvToDoList->clear();
    for (const TToDoItem& item : FPBF.ToDoItems()) {
        if (item.DonePoint != -1 && !FShowDone)
            continue;
        // Constructing the row with the tree as parent appends it and makes the tree its owner.
        auto* row = new QTreeWidgetItem(lvToDoList);
        FillRow(row, item);
        if (FPicking)
            row->setCheckState(0, Qt::Unchecked);
    }
    // Brings Edit and Delete in line with the rebuilt list, whatever selection signals the rebuild
    // raised.
    lvToDoListSelectItem();
}

// Gives the row that Edit and Delete may act on, or nullptr when nothing is selected or the item
// is done.
QTreeWidgetItem* TToDoListDialog::SelectedOpenRow() const {
    const QList<QTreeWidgetItem*> selected = lvToDoList->selectedItems();
    if (selected.size() != 1 || selected.first()->text(2) != "-1")
        return nullptr;
    return selected.first();
}

void TToDoListDialog::lvToDoListSelectItem() {
    const bool open = SelectedOpenRow() != nullptr;
    btnEdit->setEnabled(open);
    btnDelete->setEnabled(open);
}

void TToDoListDialog::btnDoneClick() {
    FShowDone = !FShowDone;
    btnDone->setText(FShowDone ? "Hide done" : "Show done");
    FillList();
}

// Returns one entry per item, done ones included; repeats and empty names are left for the editor
// to deal with.
std::vector<std::string> TToDoListDialog::Categories() const {
    std::vector<std::string> categories;
    for (const TToDoItem& item : FPBF.ToDoItems())
        categories.push_back(item.Category);
    return categories;
}

// Reports a failure and returns normally, so callers redraw from the archive in either case.
void TToDoListDialog::SaveToDo(std::vector<TToDoItem> items) {
    try {
        FPBF.SaveToDo(std::move(items));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
    }
}

void TToDoListDialog::btnAddClick() {
    // Nothing is copied from the archive's list until the editor has been accepted, so Cancel
    // leaves no trace.
    TToDoEditDialog edit(this);
    edit.SetCategories(Categories());
    if (edit.exec() != QDialog::Accepted)
        return;
    std::vector<TToDoItem> items = FPBF.ToDoItems();
    AddToDoItem(items, ToDoTextFromEditor(edit.EditorText()), edit.Category(), edit.Color());
    SaveToDo(std::move(items));
    FillList();
}

void TToDoListDialog::btnEditClick() {
    QTreeWidgetItem* row = SelectedOpenRow();
    if (!row)
        return;
    // The Id is used as the item's index in the archive's list, and at() throws for one beyond its
    // end.
    const auto index = static_cast<std::size_t>(row->data(0, kIdRole).toInt());
    // A copy: the list is the archive's, and the editor's event loop runs before it is changed.
    TToDoItem item = FPBF.ToDoItems().at(index);
    TToDoEditDialog edit(this);
    // The choices go in first, because SetCategories() clears the category text that SetCategory()
    // then fills.
    edit.SetCategories(Categories());
    edit.SetColor(item.Color);
    edit.SetCategory(item.Category);
    edit.SetEditorText(ToDoTextForEditor(item.Text));
    if (edit.exec() != QDialog::Accepted)
        return;
    item.Color = edit.Color();
    item.Category = edit.Category();
    item.Text = ToDoTextFromEditor(edit.EditorText());
    // Takes a fresh copy after the editor has closed and replaces this one entry. Only the row
    // itself is redrawn below, so the sort order and selection survive an edit.
    std::vector<TToDoItem> items = FPBF.ToDoItems();
    items.at(index) = std::move(item);
    SaveToDo(std::move(items));
    // Saving takes in the archive's new state: the list is a new one.
    FillRow(row, FPBF.ToDoItems().at(index));
}

void TToDoListDialog::btnDeleteClick() {
    // The row is checked before the question, so the user is not asked about a deletion that can't
    // happen.
    QTreeWidgetItem* row = SelectedOpenRow();
    if (!row || !QuestionBox(this, "Warning!", "Delete ToDo item?"))
        return;
    const int id = row->data(0, kIdRole).toInt();
    std::vector<TToDoItem> items = FPBF.ToDoItems();
    DeleteToDoItem(items, id);
    FDeletedIds.push_back(id);
    SaveToDo(std::move(items));
    FillList();
}

// Sorts the rows on screen in ascending order on every click; the archive is untouched. Digits
// compare as characters, so "12" stands before "5", and "-1" before both.
void TToDoListDialog::SortByColumn(int column) {
    std::vector<QTreeWidgetItem*> rows;
    // Taken from the front, the rows keep their present order, which the stable sort preserves
    // among equal cells. The tree no longer owns them until addTopLevelItem() gives them back.
    while (lvToDoList->topLevelItemCount() > 0)
        rows.push_back(lvToDoList->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [column](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return CompareRows(a->text(column).toStdString(), b->text(column).toStdString()) < 0;
    });
    for (QTreeWidgetItem* row : rows)
        lvToDoList->addTopLevelItem(row);
}

// Follows the rows on screen, so a sort by column changes the order of the result. Rows without a
// check box count as unchecked.
std::vector<TToDoListDialog::TPickedRow> TToDoListDialog::CheckedRows() const {
    std::vector<TPickedRow> picked;
    for (int i = 0; i < lvToDoList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvToDoList->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            picked.push_back({row->data(0, kIdRole).toInt(), row->text(0).toStdString(), row->text(1).toStdString()});
    }
    return picked;
}

// Runs the dialog modally and returns once it is closed.
void ExecToDoList(QWidget* owner, TPBF& pbf) {
    TToDoListDialog dialog(owner, pbf);
    dialog.exec();
}

} // namespace vk
