// The ToDo list and the item editor: adding, editing and deleting with Ids kept equal to
// positions, done items, sorting by a column, categories, priorities and picking mode.
#include "archive/todo_list.h"
#include "dialogs/todo/todo_edit_dialog.h"
#include "dialogs/todo/todo_list_dialog.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace vk;

// Each slot sets up its own project or editor, works the widgets as a user would and then checks
// the stored items, the shown rows or both. The editor opens inside the click on btnAdd or
// btnEdit, so its answer has to be arranged with EditNext or WhenDialogShown before that click.
class TestToDoDialogs : public QObject {
    Q_OBJECT
private slots:
    void firstItemIsOpenAndBlue();
    void lineBreaksStoredAsSemicolons();
    void deleteKeepsIdsEqualToPositions();
    void doneItemsOnlyOnRequest();
    void sortingByColumn();
    void categoriesOfferedOnceIgnoringCase();
    void pickingModeAddClearsTicksEditKeepsThem();
    void editorPriorityAndKeys();
};

namespace {

// Texts come in the order shown, so comparing with an expected list checks the sorting as well as
// the contents.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// A failing QCOMPARE returns from this helper only: the failure is recorded, but the calling test
// goes on.
void ExpectIdsArePositions(const TPBF& pbf) {
    for (std::size_t i = 0; i < pbf.ToDoItems().size(); ++i)
        QCOMPARE(pbf.ToDoItems()[i].Id, int(i));
}

// Answers the next item editor: text, category and priority, then Save.
void EditNext(const QString& text, const QString& category, int priority = -1) {
    // The lambda copies the arguments because it runs after EditNext has returned, during the
    // click that opens the editor.
    test::WhenDialogShown<TToDoEditDialog>(
        [=](TToDoEditDialog* edit) {
            edit->mToDo->setPlainText(text);
            edit->cbCategory->setEditText(category);
            // Button 0 is a real priority, so -1 stands for keeping the one the editor has
            // preselected.
            if (priority >= 0)
                edit->FPriorities->button(priority)->click();
            edit->btnSave->click();
        },
        QDialog::Rejected);
}

// Items are stored in the order given, so a test can name them by position. All get the blue of a
// new item and stay open until MarkDone gives them a point.
std::unique_ptr<TPBF> ProjectWithItems(const test::TProjectFixture& project,
                                       std::initializer_list<std::pair<const char*, const char*>> items) {
    auto pbf = project.Create();
    std::vector<TToDoItem> list;
    for (const auto& [text, category] : items)
        AddToDoItem(list, text, category, 0x00FF0000);
    pbf->SaveToDo(std::move(list));
    return pbf;
}

// Marks items done in restore points: {item, point}.
void MarkDone(TPBF& pbf, std::initializer_list<std::pair<std::size_t, int>> done) {
    // The change is made on a copy of the whole list, which then replaces the stored one. With {1,
    // 2} the item at position 1 becomes done in point 2.
    std::vector<TToDoItem> items = pbf.ToDoItems();
    for (const auto& [item, point] : done)
        items[item].DonePoint = point;
    pbf.SaveToDo(std::move(items));
}

} // namespace

void TestToDoDialogs::firstItemIsOpenAndBlue() {
    test::TProjectFixture project;
    auto pbf = project.Create();
    TToDoListDialog list(nullptr, *pbf);
    list.show();
    QCOMPARE(list.windowTitle(), QString("Sample ToDo List"));
    QCOMPARE(list.lvToDoList->topLevelItemCount(), 0);
    // With no rows there is nothing to select, and both buttons depend on a selection.
    QVERIFY(!list.btnEdit->isEnabled());
    QVERIFY(!list.btnDelete->isEnabled());
    // This check means something only after show(), since a child of a hidden window is never
    // visible.
    QVERIFY(!list.btnCancel->isVisible());
    EditNext("Write the manual", "Docs");
    list.btnAdd->click();
    QCOMPARE(pbf->ToDoItems().size(), std::size_t(1));
    const TToDoItem& item = pbf->ToDoItems()[0];
    QCOMPARE(item.Id, 0);
    QCOMPARE(item.DonePoint, -1);
    QCOMPARE(item.Color, 0x00FF0000);
    QCOMPARE(item.Category, std::string("Docs"));
    QTreeWidgetItem* row = list.lvToDoList->topLevelItem(0);
    QCOMPARE(row->text(0), QString("Write the manual"));
    QCOMPARE(row->text(2), QString("-1"));
    // The stored colour keeps red in its lowest byte: 0x00FF0000 has 0xFF for blue and 0 for green
    // and red, hence QColor(0, 0, 255).
    QCOMPARE(row->foreground(0).color(), QColor(0, 0, 255));
    // With this archive object gone, the count below can only come from what was stored. The
    // reference item points into it and must not be used from here on.
    pbf.reset();
    QCOMPARE(project.Open()->ToDoItems().size(), std::size_t(1)); // saved at once
}

void TestToDoDialogs::lineBreaksStoredAsSemicolons() {
    test::TProjectFixture project;
    auto pbf = ProjectWithItems(project, {{"one; two", ""}});
    TToDoListDialog list(nullptr, *pbf);
    list.show();
    // click() does nothing on a disabled button, so a row has to be selected before btnEdit is
    // clicked.
    list.lvToDoList->topLevelItem(0)->setSelected(true);
    QString shown;
    test::WhenDialogShown<TToDoEditDialog>(
        [&](TToDoEditDialog* edit) {
            // The text is taken while the editor is open and compared after the click has
            // returned.
            shown = edit->mToDo->toPlainText();
            edit->mToDo->setPlainText("a\nb\nc");
            edit->btnSave->click();
        },
        QDialog::Rejected);
    list.btnEdit->click();
    QCOMPARE(shown, QString("one\ntwo"));
    QCOMPARE(pbf->ToDoItems()[0].Text, std::string("a; b; c"));
    QCOMPARE(list.lvToDoList->topLevelItem(0)->text(0), QString("a; b; c"));
}

void TestToDoDialogs::deleteKeepsIdsEqualToPositions() {
    test::TProjectFixture project;
    auto pbf = ProjectWithItems(project, {{"zero", ""}, {"one", ""}, {"two", ""}});
    TToDoListDialog list(nullptr, *pbf);
    list.show();
    list.lvToDoList->topLevelItem(0)->setSelected(true);
    test::TBoxAnswers boxes;
    // The first answer refuses the deletion, which must leave all three items in place.
    boxes.Queue(false);
    list.btnDelete->click();
    QCOMPARE(boxes.Single().Text, QString("Delete ToDo item?"));
    QCOMPARE(boxes.Single().Caption, QString("Warning!"));
    QCOMPARE(pbf->ToDoItems().size(), std::size_t(3));

    // Row 0 is not selected again, so this step also relies on the refusal having kept the
    // selection.
    boxes.Queue(true);
    list.btnDelete->click();
    QCOMPARE(pbf->ToDoItems().size(), std::size_t(2));
    // Deleting "zero" moves "one" from Id 1 to 0 and "two" from 2 to 1.
    ExpectIdsArePositions(*pbf);
    QCOMPARE(Column(list.lvToDoList, 0), (QStringList{"one", "two"}));
    // The rows now lead to the moved items.
    list.lvToDoList->topLevelItem(1)->setSelected(true);
    // Row 1 must now lead to position 1. The former Id of "two", 2, would lie past the end of the
    // two remaining items.
    EditNext("two, edited", "");
    list.btnEdit->click();
    QCOMPARE(pbf->ToDoItems()[1].Text, std::string("two, edited"));
}

void TestToDoDialogs::doneItemsOnlyOnRequest() {
    test::TProjectFixture project;
    auto pbf = ProjectWithItems(project, {{"open", ""}, {"done", ""}});
    MarkDone(*pbf, {{1, 2}});
    TToDoListDialog list(nullptr, *pbf);
    list.show();
    // The done item is left out by default, so the list shows fewer rows than there are stored
    // items.
    QCOMPARE(Column(list.lvToDoList, 0), QStringList{"open"});
    list.btnDone->click();
    QCOMPARE(list.btnDone->text(), QString("Hide done"));
    QCOMPARE(Column(list.lvToDoList, 2), (QStringList{"-1", "2"}));
    list.lvToDoList->topLevelItem(1)->setSelected(true);
    // A done item can be looked at but neither edited nor deleted, even while it is selected.
    QVERIFY(!list.btnEdit->isEnabled());
    QVERIFY(!list.btnDelete->isEnabled());
    // Row 1 is deselected first, so that the open item alone decides the state of the buttons.
    list.lvToDoList->topLevelItem(1)->setSelected(false);
    list.lvToDoList->topLevelItem(0)->setSelected(true);
    QVERIFY(list.btnEdit->isEnabled());
    list.btnDone->click();
    QCOMPARE(list.btnDone->text(), QString("Show done"));
    QCOMPARE(list.lvToDoList->topLevelItemCount(), 1);
}

void TestToDoDialogs::sortingByColumn() {
    test::TProjectFixture project;
    auto pbf = ProjectWithItems(project, {{"b", "work"}, {"a", ""}, {"C", "Home"}, {"d", "home"}});
    // Points 10 and 2 are chosen because they sort differently as text and as numbers.
    MarkDone(*pbf, {{0, 10}, {2, 2}});
    TToDoListDialog list(nullptr, *pbf);
    list.show();
    list.btnDone->click();
    // Sorting twice by the same column must give the same order, not the reverse.
    for (int click = 0; click < 2; ++click) {
        list.SortByColumn(1);
        QCOMPARE(Column(list.lvToDoList, 1), (QStringList{"", "Home", "home", "work"}));
    }
    list.SortByColumn(0);
    // Capitals come before small letters by character code, so "C" (67) precedes "a" (97).
    QCOMPARE(Column(list.lvToDoList, 0), (QStringList{"C", "a", "b", "d"}));
    list.SortByColumn(2);
    // The points compare as text: '-' comes before '1' and '1' before '2', which puts "10" ahead
    // of "2".
    QCOMPARE(Column(list.lvToDoList, 2), (QStringList{"-1", "-1", "10", "2"}));
    // A rebuild restores the order of the list.
    list.FillList();
    QCOMPARE(Column(list.lvToDoList, 0), (QStringList{"b", "a", "C", "d"}));
    QCOMPARE(CompareRows("a", "b"), -1);
    QCOMPARE(CompareRows("b", "b"), 0);
    // Case counts here: 'b' (98) is greater than 'B' (66).
    QCOMPARE(CompareRows("b", "B"), 1);
}

void TestToDoDialogs::categoriesOfferedOnceIgnoringCase() {
    test::TProjectFixture project;
    auto pbf = ProjectWithItems(project, {{"x", "Work"}, {"y", "work"}, {"z", ""}, {"w", "Docs"}});
    MarkDone(*pbf, {{3, 0}}); // done items' categories count too
    TToDoListDialog list(nullptr, *pbf);
    list.show();
    QStringList offered;
    test::WhenDialogShown<TToDoEditDialog>(
        [&](TToDoEditDialog* edit) {
            for (int i = 0; i < edit->cbCategory->count(); ++i)
                offered << edit->cbCategory->itemText(i);
        },
        QDialog::Rejected);
    list.btnAdd->click();
    // "work" is dropped in favour of the earlier "Work", and the empty category is not offered.
    // "Docs" comes first although its item is the last one stored.
    QCOMPARE(offered, (QStringList{"Docs", "Work"}));
    QCOMPARE(pbf->ToDoItems().size(), std::size_t(4)); // cancelled: nothing added
}

void TestToDoDialogs::pickingModeAddClearsTicksEditKeepsThem() {
    test::TProjectFixture project;
    auto pbf = ProjectWithItems(project, {{"A", "C"}, {"B", ""}});
    TToDoListDialog list(nullptr, *pbf);
    list.SetPickingMode();
    list.show();
    for (int i = 0; i < 2; ++i)
        list.lvToDoList->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // The selection picks the row to edit and is separate from the ticks, which both rows carry.
    list.lvToDoList->topLevelItem(1)->setSelected(true);
    EditNext("B2", "");
    list.btnEdit->click();
    // Both ticks must outlive the edit, and the ticked row must deliver the new text "B2".
    QCOMPARE(list.CheckedRows().size(), std::size_t(2));
    QCOMPARE(list.CheckedRows()[1].Text, std::string("B2"));
    QCOMPARE(list.CheckedRows()[0].Category, std::string("C"));
    EditNext("new", "");
    list.btnAdd->click();
    QCOMPARE(list.lvToDoList->topLevelItemCount(), 3);
    // Adding clears the ticks of the old rows too, not just that of the new one.
    QVERIFY(list.CheckedRows().empty());
    QCOMPARE(list.lvToDoList->topLevelItem(2)->checkState(0), Qt::Unchecked);
}

void TestToDoDialogs::editorPriorityAndKeys() {
    TToDoEditDialog edit;
    QCOMPARE(edit.windowTitle(), QString("Add/edit todo item"));
    // This preselected priority is the one that gives a new item its blue in
    // firstItemIsOpenAndBlue.
    QCOMPARE(edit.PriorityIndex(), 2);
    // 0x00008000 has 0x80 in the middle byte, which is green 128, and selects priority 3.
    edit.SetColor(0x00008000);
    edit.show();
    QCOMPARE(edit.PriorityIndex(), 3);
    QCOMPARE(edit.mToDo->palette().color(QPalette::Text), QColor(0, 128, 0));
    edit.FPriorities->button(0)->click();
    QCOMPARE(edit.Color(), 0x000000FF);
    QCOMPARE(edit.mToDo->palette().color(QPalette::Text), QColor(255, 0, 0));

    // A colour of no priority leaves the selection alone.
    TToDoEditDialog other;
    // Button 4 differs from the preselected 2, so a fall back to the default would be noticed.
    other.FPriorities->button(4)->setChecked(true);
    other.SetColor(0x00123456);
    other.show();
    QCOMPARE(other.PriorityIndex(), 4);

    // The other editor was shown last. This one has to be active again before its text field can
    // take the focus.
    QApplication::setActiveWindow(&edit);
    edit.mToDo->setFocus();
    edit.mToDo->setPlainText("one");
    // setPlainText leaves the cursor at the start, where the typed text would land in front of
    // "one".
    edit.mToDo->moveCursor(QTextCursor::End);
    // Ctrl+Return breaks the line and keeps the editor open, while Return alone, further down,
    // accepts and closes it.
    QTest::keyClick(edit.mToDo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(edit.mToDo, "two");
    QCOMPARE(edit.EditorText(), std::string("one\ntwo"));
    QVERIFY(edit.isVisible());
    QTest::keyClick(edit.mToDo, Qt::Key_Return);
    QVERIFY(!edit.isVisible());
    QCOMPARE(edit.result(), int(QDialog::Accepted));
}

VK_GUI_TEST_MAIN(TestToDoDialogs)
#include "test_todo_dialogs.moc"
