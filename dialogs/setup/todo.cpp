#include "dialogs/setup/todo.h"

#include "archive/pbf.h"
#include "archive/todo_list.h"
#include "dialogs/backup/grid_delegate.h"
#include "dialogs/setup/todoedit.h"
#include "qtcommon/kmsg.h"
#include "support/todo_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vk {

namespace {

// Data role on column 0 that holds the item's Id; the visible text can't serve as a key, since two
// items may read the same.
constexpr int kIdRole = Qt::UserRole;

// Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then take
// Enter away from Close, the default button.
QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Reduces compare()'s result, of which only the sign is defined, to -1, 0 or 1. Capitals sort
// before small letters: "Zoo" against "apple" compares 0x5A with 0x61 and gives -1.
int CompareRows(const std::string& a, const std::string& b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Keeps a reference to the archive, so pbf must outlive the dialog. The list stays empty until
// showEvent() fills it.
TfrmVKToDoList::TfrmVKToDoList(QWidget* parent, TPBF& pbf)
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

    connect(btnAdd, &QPushButton::clicked, this, &TfrmVKToDoList::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmVKToDoList::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmVKToDoList::btnDeleteClick);
    connect(btnDone, &QPushButton::clicked, this, &TfrmVKToDoList::btnDoneClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lvToDoList, &QTreeWidget::itemSelectionChanged, this, &TfrmVKToDoList::lvToDoListSelectItem);
    // A double click arrives even while Edit is disabled, which is why btnEditClick() checks the
    // row again.
    connect(lvToDoList, &QTreeWidget::itemDoubleClicked, this, &TfrmVKToDoList::btnEditClick);
    connect(lvToDoList->header(), &QHeaderView::sectionClicked, this, &TfrmVKToDoList::SortByColumn);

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

// FillList() reads FPicking while it makes the rows, so rows that already exist get no check boxes
// from this call.
void TfrmVKToDoList::SetPickingMode() {
    FPicking = true;
    btnClose->setText("OK");
    btnCancel->setVisible(true);
    btnDone->setEnabled(false);
}

void TfrmVKToDoList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FShowDone = false;
    setWindowTitle(QString::fromStdString(FPBF.ProjectName()) + " ToDo List");
    FillList();
}

// Gives the text column what the others leave: they take 120 + 30, and 50 more stays free. A width
// of 520 gives 320.
void TfrmVKToDoList::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    lvToDoList->setColumnWidth(0, event->size().width() - 200);
}

// Serves new rows and a row just edited. The DonePoint text in column 2 is more than display:
// SelectedOpenRow() reads it back.
void TfrmVKToDoList::FillRow(QTreeWidgetItem* row, const TToDoItem& item) const {
    row->setText(0, QString::fromStdString(item.Text));
    row->setText(1, QString::fromStdString(item.Category));
    row->setText(2, QString::number(item.DonePoint));
    row->setData(0, kIdRole, item.Id);
    for (int column = 0; column < 3; ++column)
        row->setForeground(column, ColorOfValue(item.Color));
}

// Destroys the old rows, so row pointers taken before the call must not be used after it. The new
// rows stand in the archive's order, which undoes a sort by column.
void TfrmVKToDoList::FillList() {
    lvToDoList->clear();
    for (const TToDoItem& item : FPBF.ToDoItems()) {
        if (item.DonePoint != -1 && !FShowDone)
            continue;
        auto* row = new QTreeWidgetItem(lvToDoList);
        FillRow(row, item);
        // A row has a check box only once a check state has been set.
        if (FPicking)
            row->setCheckState(0, Qt::Unchecked);
    }
    lvToDoListSelectItem();
}

// Returns nullptr when no row is selected or when the selected item is done, for example with a
// DonePoint of 4.
QTreeWidgetItem* TfrmVKToDoList::SelectedOpenRow() const {
    const QList<QTreeWidgetItem*> selected = lvToDoList->selectedItems();
    if (selected.size() != 1 || selected.first()->text(2) != "-1")
        return nullptr;
    return selected.first();
}

void TfrmVKToDoList::lvToDoListSelectItem() {
    const bool open = SelectedOpenRow() != nullptr;
    btnEdit->setEnabled(open);
    btnDelete->setEnabled(open);
}

void TfrmVKToDoList::btnDoneClick() {
    FShowDone = !FShowDone;
    btnDone->setText(FShowDone ? "Hide done" : "Show done");
    FillList();
}

std::vector<std::string> TfrmVKToDoList::Categories() const {
    std::vector<std::string> categories;
    for (const TToDoItem& item : FPBF.ToDoItems())
        categories.push_back(item.Category);
    return categories;
}

// An exception derived from std::exception ends here, so callers carry on after a failure and must
// show the archive's list, not their own copy.
void TfrmVKToDoList::SaveToDo(std::vector<TToDoItem> items) {
    try {
        FPBF.SaveToDo(std::move(items));
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
    }
}

void TfrmVKToDoList::btnAddClick() {
    TfrmVKToDoEdit edit(this);
    edit.SetCategories(Categories());
    if (edit.exec() != QDialog::Accepted)
        return;
    std::vector<TToDoItem> items = FPBF.ToDoItems();
    AddToDoItem(items, ToDoTextFromEditor(edit.EditorText()), edit.Category(), edit.Color());
    SaveToDo(std::move(items));
    FillList();
}

void TfrmVKToDoList::btnEditClick() {
    QTreeWidgetItem* row = SelectedOpenRow();
    if (!row)
        return;
    // The Id doubles as the item's position in the archive's list; at() throws if it is out of
    // range.
    const auto index = static_cast<std::size_t>(row->data(0, kIdRole).toInt());
    // A copy: the list is the archive's, and the editor's event loop runs before it is changed.
    TToDoItem item = FPBF.ToDoItems().at(index);
    TfrmVKToDoEdit edit(this);
    edit.SetCategories(Categories());
    edit.SetColor(item.Color);
    edit.SetCategory(item.Category);
    edit.SetEditorText(ToDoTextForEditor(item.Text));
    if (edit.exec() != QDialog::Accepted)
        return;
    item.Color = edit.Color();
    item.Category = edit.Category();
    item.Text = ToDoTextFromEditor(edit.EditorText());
    std::vector<TToDoItem> items = FPBF.ToDoItems();
    items.at(index) = std::move(item);
    SaveToDo(std::move(items));
    // Saving takes in the archive's new state: the list is a new one.
    FillRow(row, FPBF.ToDoItems().at(index));
}

void TfrmVKToDoList::btnDeleteClick() {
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

// Reorders the rows on screen only; the archive's list keeps its order. Numbers compare as text,
// so "10" comes before "9".
void TfrmVKToDoList::SortByColumn(int column) {
    std::vector<QTreeWidgetItem*> rows;
    // takeTopLevelItem() removes the row without deleting it, so the vector is what holds the rows
    // until they are added again.
    while (lvToDoList->topLevelItemCount() > 0)
        rows.push_back(lvToDoList->takeTopLevelItem(0));
    // The stable sort keeps the earlier order among equals: a click on the text column and then on
    // the category leaves the texts ordered within each category.
    std::stable_sort(rows.begin(), rows.end(), [column](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return CompareRows(a->text(column).toStdString(), b->text(column).toStdString()) < 0;
    });
    for (QTreeWidgetItem* row : rows)
        lvToDoList->addTopLevelItem(row);
}

// Outside picking mode the rows have no check state, which reads as unchecked, so the result is
// empty.
std::vector<TfrmVKToDoList::TPickedRow> TfrmVKToDoList::CheckedRows() const {
    std::vector<TPickedRow> picked;
    for (int i = 0; i < lvToDoList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lvToDoList->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            picked.push_back({row->data(0, kIdRole).toInt(), row->text(0).toStdString(), row->text(1).toStdString()});
    }
    return picked;
}

void ExecToDoList(QWidget* owner, TPBF& pbf) {
    TfrmVKToDoList dialog(owner, pbf);
    dialog.exec();
}

} // namespace vk
