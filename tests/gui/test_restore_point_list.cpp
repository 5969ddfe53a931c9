// The restore point list and the info panel: texts, order, enabling, the questions before
// opening, and deleting the newest or all restore points behind the name check.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "app/restore_points.h"
#include "archive/pbf.h"
#include "dialogs/project/delete_protection_dialog.h"
#include "qtcommon/plain_text.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

using namespace vk;

namespace {

// Drives the main window with real archives and checks what the restore point list, its actions
// and the info panel show. The cases that use the window follow one path: a fixture builds an
// archive, the window attaches it as a tree node, and selecting that node makes it the current
// archive and fills the list. A case then focuses a row or triggers an action and compares the
// view with the archive behind it. Answers to boxes and dialogs must be set up before the trigger,
// because the action runs its questions before trigger() returns. Rows run newest first, so row 0
// holds the highest point index.
QString Cell(TMainWindow& window, int row, int column) {
    return test::PointList(window)->model()->index(row, column).data().toString();
}

// Sets the view's current index, which is what the open and delete actions and the description
// follow. A refill drops it, so a test must call this again after the list has been rebuilt.
void FocusRow(TMainWindow& window, int row) {
    test::PointList(window)->setCurrentIndex(test::PointList(window)->model()->index(row, 0));
}

// Answers the delete protection dialog with `name`, confirming or cancelling.
void AnswerQuery(const QString& name, bool confirm) {
    // The lambda copies `name` and `confirm` because it runs later, when the dialog appears, and
    // by then this function has returned.
    test::WhenDialogShown<TDeleteProtectionDialog>(
        [=](TDeleteProtectionDialog* dialog) {
            dialog->edtProjectName->setText(name);
            (confirm ? dialog->btnDelete : dialog->btnCancel)->click();
        },
        QDialog::Rejected);
}

// Truncate makes a second call replace the old contents, and the file is closed when `file` goes
// out of scope, so a following backup reads complete data. A failed QVERIFY records the failure
// but leaves only this helper; the caller goes on.
void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// An archive whose newest restore point holds `total` files, `changed` of them new.
QString ArchiveWithFiles(test::TMainFixture& fixture, int total, int changed) {
    const QString folder = fixture.Path("many-src");
    QDir().mkpath(folder);
    // Each file holds its own number, so the text "changed" written later differs from what any of
    // them held in the first backup.
    for (int i = 0; i < total; ++i)
        WriteFile(folder + QString("/f%1.txt").arg(i), QByteArray::number(i));
    const QString archive = fixture.Path("many.pbf");
    TPBF pbf(archive.toStdString());
    // The source folder is passed with a trailing slash, and the info panel test expects the
    // project folder in the same form.
    pbf.CreateNew("many", "", folder.toStdString() + "/", "", "", true, kCompressionZlib);
    pbf.Open();
    pbf.Backup({}, "first", true);
    for (int i = 0; i < changed; ++i)
        WriteFile(folder + QString("/f%1.txt").arg(i), "changed");
    // With `changed` at 0 the archive keeps a single point of index 0, in which every file is new.
    // Otherwise the first point has index 0 and the newest index 1.
    if (changed > 0)
        pbf.Backup({}, "second", true);
    return archive;
}

} // namespace

class TestRestorePointList : public QObject {
    Q_OBJECT
private slots:
    void sizeTexts_data();
    void sizeTexts();
    void rowsNewestFirstWithTheirTexts();
    void filesColumnCountsNewAndUnchanged();
    void emptyArchive();
    void deleteLastOnlyOnTopRow();
    void memoShowsFocusedDescription();
    void deleteLastAsksFirst();
    void deleteAllChecksTheName_data();
    void deleteAllChecksTheName();
    void deleteProtectionEnterCancels();
    void manyFilesAskBeforeOpening_data();
    void manyFilesAskBeforeOpening();
    void openWithoutRestoreDialogSaysSo();
    void largeListFills();
    void groupSelectionClearsList();
};

// The text is bytes / 1024 with two decimals and never moves to a larger unit, so 1048576 gives
// "1024.00" without a thousands separator. The rows 5 and 6 stand on either side of the rounding
// step: 5 / 1024 is about 0.0049 and becomes "0.00", 6 / 1024 is about 0.0059 and becomes "0.01".
void TestRestorePointList::sizeTexts_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1536") << qint64(1536) << "1.50";
    QTest::newRow("5") << qint64(5) << "0.00";
    QTest::newRow("6") << qint64(6) << "0.01";
    QTest::newRow("0") << qint64(0) << "0.00";
    QTest::newRow("1 MB") << qint64(1048576) << "1024.00";
}

void TestRestorePointList::sizeTexts() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(KbSizeText(bytes), text);
}

void TestRestorePointList::rowsNewestFirstWithTheirTexts() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 3);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    // Read only after SelectNode, since the selection decides which archive is current and the
    // pointer is dereferenced at once.
    const TPBF& pbf = *window.State().Current();
    QAbstractItemModel* model = test::PointList(window)->model();
    QCOMPARE(model->rowCount(), 3);
    const QStringList headers = {"rpid", "Date/time", "Size, kb", "Files (new)", "Version"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
    for (int row = 0; row < 3; ++row) {
        // With three points, row 0 shows index 2 and row 2 shows index 0. Sizes and versions are
        // looked up by this index, so a list in the wrong order fails even if its texts are well
        // formed.
        const int index = 2 - row;
        QCOMPARE(Cell(window, row, 0), QString::number(index));
        // Ten characters of date, two blanks and five of time make 17, so the blanks start at
        // position 10. Only the form is checked, because the time itself depends on when the test
        // runs.
        QCOMPARE(Cell(window, row, 1).size(), 17); // yyyy.mm.dd  hh:nn
        QCOMPARE(Cell(window, row, 1).mid(10, 2), QString("  "));
        QCOMPARE(Cell(window, row, 2), KbSizeText(pbf.PointSize(index)));
        QCOMPARE(Cell(window, row, 4), QString("1.0.0.%1").arg(index));
    }
    QCOMPARE(test::Child<TPathLabel>(&window, "archiveFileLabel")->Path(), archive);
    QCOMPARE(test::Child<TPathLabel>(&window, "projectFolderLabel")->Path(), fixture.Path("p-src") + "/");
    QCOMPARE(test::Child<QLabel>(&window, "fileSizeLabel")->text(), KbSizeText(pbf.ArchiveSize()) + " kb");
    QCOMPARE(test::Child<QLabel>(&window, "dataSizeLabel")->text(), KbSizeText(pbf.DataSize()) + " kb");
    QCOMPARE(test::PointList(window)->horizontalHeader()->sectionSize(1) >= 105, true);
}

void TestRestorePointList::filesColumnCountsNewAndUnchanged() {
    test::TMainFixture fixture;
    const QString archive = ArchiveWithFiles(fixture, 123, 3);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    // The number in brackets counts the files new in that point. The second backup saw 3 rewritten
    // files out of 123; the first one, in row 1, had nothing before it, so all 123 count as new.
    QCOMPARE(Cell(window, 0, 3), QString("123 (3)"));
    QCOMPARE(Cell(window, 1, 3), QString("123 (123)"));
}

// An archive without points is still a selected project: the list is empty and all three actions
// are off, but the info lines stay. That sets it apart from a selected group, which hides them.
void TestRestorePointList::emptyArchive() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("empty", 0);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    QCOMPARE(test::PointList(window)->model()->rowCount(), 0);
    QVERIFY(!test::Action(&window, "aRPDelete")->isEnabled());
    QVERIFY(!test::Action(&window, "aRPDeleteAll")->isEnabled());
    QVERIFY(!test::Action(&window, "aRPOpen")->isEnabled());
    QVERIFY(test::Child<QLabel>(&window, "fileSizeLabel")->text().endsWith(" kb"));
    QVERIFY(test::Child<QLabel>(&window, "dataSizeLabel")->text().endsWith(" kb"));
    // isHidden() reports whether the widget itself was hidden, so the check holds even if the
    // window has not been shown.
    QVERIFY(!test::Child<QWidget>(&window, "projectInfoLines")->isHidden());
}

void TestRestorePointList::deleteLastOnlyOnTopRow() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 3);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    // After a refill no row is focused.
    QVERIFY(!test::Action(&window, "aRPOpen")->isEnabled());
    QVERIFY(!test::Action(&window, "aRPDelete")->isEnabled());
    // Deleting all points works on the archive as a whole and needs no focused row, unlike the
    // other two actions.
    QVERIFY(test::Action(&window, "aRPDeleteAll")->isEnabled());
    FocusRow(window, 0);
    QVERIFY(test::Action(&window, "aRPOpen")->isEnabled());
    QVERIFY(test::Action(&window, "aRPDelete")->isEnabled());
    // An older point can be opened but not deleted on its own; only row 0, the newest, can be.
    FocusRow(window, 1);
    QVERIFY(test::Action(&window, "aRPOpen")->isEnabled());
    QVERIFY(!test::Action(&window, "aRPDelete")->isEnabled());
    FocusRow(window, 2);
    QVERIFY(!test::Action(&window, "aRPDelete")->isEnabled());
}

void TestRestorePointList::memoShowsFocusedDescription() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 2);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    QVERIFY(test::Child<QPlainTextEdit>(&window, "restorePointDescription")->toPlainText().isEmpty());
    FocusRow(window, 1);
    // Row 1 of two is the older point, so its description is "Point 0". Going on to row 0 checks
    // that the text is replaced and not added to.
    QCOMPARE(test::Child<QPlainTextEdit>(&window, "restorePointDescription")->toPlainText(), QString("Point 0"));
    FocusRow(window, 0);
    QCOMPARE(test::Child<QPlainTextEdit>(&window, "restorePointDescription")->toPlainText(), QString("Point 1"));
}

void TestRestorePointList::deleteLastAsksFirst() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 3);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    FocusRow(window, 0);
    test::TBoxAnswers boxes;
    // The first round answers No and must leave all three points in place; the second answers Yes.
    boxes.Queue(false);
    test::Action(&window, "aRPDelete")->trigger();
    QCOMPARE(boxes.Single().Kind, TBoxKind::WarningQuestion);
    QCOMPARE(boxes.Single().Caption, QString("Warning!"));
    QCOMPARE(boxes.Single().Text, QString("Delete last restore point?"));
    QCOMPARE(window.State().Current()->PointCount(), 3);
    boxes.Queue(true);
    // Focuses the row again so that the second round does not depend on what the refused one left
    // focused.
    FocusRow(window, 0);
    test::Action(&window, "aRPDelete")->trigger();
    QCOMPARE(window.State().Current()->PointCount(), 2);
    QCOMPARE(test::PointList(window)->model()->rowCount(), 2);
    // Index 2 is gone, so the point with index 1 has moved up to the top row.
    QCOMPARE(Cell(window, 0, 0), QString("1"));
    QVERIFY(!test::Action(&window, "aRPDelete")->isEnabled()); // the refill leaves no row focused
}

// The typed name must match exactly: another letter case or one trailing blank leaves all 3 points
// and brings an error. The last row types the right name but cancels, which also keeps the points,
// without an error.
void TestRestorePointList::deleteAllChecksTheName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("error");
    QTest::newRow("exact name") << "My Project" << true << 0 << false;
    QTest::newRow("other letter case") << "my project" << true << 3 << true;
    QTest::newRow("trailing blank") << "My Project " << true << 3 << true;
    QTest::newRow("cancelled") << "My Project" << false << 3 << false;
}

void TestRestorePointList::deleteAllChecksTheName() {
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(int, left);
    QFETCH(bool, error);
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("My Project", 3);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    test::TBoxAnswers boxes;
    // Two gates come one after the other: the Yes/No question and then the dialog that asks for
    // the name. Both answers are prepared before the trigger.
    boxes.Queue(true);
    AnswerQuery(typed, confirm);
    test::Action(&window, "aRPDeleteAll")->trigger();
    // `left` is compared with both the archive and the view, so a list that was not refilled after
    // the deletion fails too.
    QCOMPARE(window.State().Current()->PointCount(), left);
    QCOMPARE(test::PointList(window)->model()->rowCount(), left);
    // The question is always the first box. A wrong name adds the error as the second; cancelling
    // the dialog adds none.
    QCOMPARE(boxes.Calls().size(), error ? 2 : 1);
    QCOMPARE(boxes.Calls()[0].Caption, QString("WARNING!"));
    QCOMPARE(boxes.Calls()[0].Text, QString("Do you really want to delete all backups?"));
    if (error) {
        QCOMPARE(boxes.Calls()[1].Kind, TBoxKind::Error);
        QCOMPARE(boxes.Calls()[1].Caption, QString("Error!"));
        QCOMPARE(boxes.Calls()[1].Text,
                 QString("You've entered invalid project name.\r\nAll the restore points will NOT be deleted."));
    }
}

void TestRestorePointList::deleteProtectionEnterCancels() {
    TDeleteProtectionDialog query;
    query.show();
    // show() returns before the window is on screen, so the test waits before it looks at focus
    // and sends keys.
    QVERIFY(QTest::qWaitForWindowExposed(&query));
    QCOMPARE(query.windowTitle(), QString("Delete protection"));
    QVERIFY(query.edtProjectName->hasFocus());
    QTest::keyClicks(query.edtProjectName, "name");
    // Return in the name field must not count as consent, even with a name typed. Deleting takes a
    // click on the delete button, as AnswerQuery does.
    QTest::keyClick(query.edtProjectName, Qt::Key_Return);
    QCOMPARE(query.result(), int(QDialog::Rejected));
}

// The question depends on the file count and on whether the list is already loaded: 1001 files
// ask, 999 do not, and 1001 do not ask again once their list has been kept from an earlier
// opening.
void TestRestorePointList::manyFilesAskBeforeOpening_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("asks");
    QTest::newRow("1001 files") << 1001 << false << true;
    QTest::newRow("999 files") << 999 << false << false;
    QTest::newRow("1001 files already loaded") << 1001 << true << false;
}

void TestRestorePointList::manyFilesAskBeforeOpening() {
    QFETCH(int, files);
    QFETCH(bool, loaded);
    QFETCH(bool, asks);
    test::TMainFixture fixture;
    const QString archive = ArchiveWithFiles(fixture, files, 0);
    // -1 means the dialog was not opened; 0 would not do, because it is the index of the only
    // point.
    int opened = -1;
    bool paramsHeld = false;
    TProjectDialogs dialogs;
    // Keeps the list the window hands over, as the dialog does.
    dialogs.Restore = [&](QWidget*, TPBF& pbf, int index, std::shared_ptr<const TEffectiveList>& list) {
        opened = index;
        // Read inside the callback, because the parameters are held only while the dialog runs.
        // The last check of the test expects them released afterwards.
        paramsHeld = fixture.Window().State().ParametersHeld();
        // `list` is a reference to the window's own pointer, so what is stored here is still there
        // at the next opening. A list that belongs to another point is replaced.
        if (!list || list->Point() != index)
            list = std::make_shared<const TEffectiveList>(pbf.EffectiveList(index, true));
    };
    TMainWindow& window = fixture.Open({}, dialogs);
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    FocusRow(window, 0);
    // A first opening, with its question answered Yes, leaves the list loaded. Then `opened` is
    // reset so that the checks below see only the second opening, and `first` ends before `boxes`
    // is created.
    if (loaded) {
        test::TBoxAnswers first;
        first.Queue(true);
        test::Action(&window, "aRPOpen")->trigger();
        QCOMPARE(opened, 0);
        opened = -1;
    }
    test::TBoxAnswers boxes;
    boxes.Queue(false); // a question, if asked, is answered No
    test::Action(&window, "aRPOpen")->trigger();
    QCOMPARE(boxes.Calls().size(), asks ? 1 : 0);
    if (asks) {
        QCOMPARE(boxes.Calls()[0].Text,
                 QString("There are many files in project.\r\nIt may take some time to open restore point. Continue?"));
        QCOMPARE(opened, -1);
        // After a No nothing was opened, so the same action is triggered again with a Yes. In the
        // rows without a question the first trigger has already opened the point.
        boxes.Queue(true);
        test::Action(&window, "aRPOpen")->trigger();
    }
    QCOMPARE(opened, 0);
    QVERIFY(paramsHeld);
    QVERIFY(!window.State().ParametersHeld());
}

// The window is opened without any dialogs handed in, so the open action has no restore dialog to
// call and must answer with an info box.
void TestRestorePointList::openWithoutRestoreDialogSaysSo() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 1);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, archive));
    FocusRow(window, 0);
    test::TBoxAnswers boxes;
    test::Action(&window, "aRPOpen")->trigger();
    QCOMPARE(boxes.Single().Kind, TBoxKind::Info);
    QVERIFY(boxes.Single().Text.contains("not available"));
}

// The largest list an archive can have: the view takes it whole and reaches both ends.
void TestRestorePointList::largeListFills() {
    TRestorePointModel model;
    std::vector<TRestorePointRow> rows(65535);
    // Row 0 gets 65534 and the last row gets 0, the newest-first order of the real list.
    for (int i = 0; i < 65535; ++i)
        rows[static_cast<std::size_t>(i)] = {65534 - i, "2026.01.01  10:00", "1.50", "3 (1)", "1.0.0.1"};
    QTableView view;
    view.setModel(&model);
    // With fixed sections the header does not size rows by their contents.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(430, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The rows arrive after the view is on screen, so the model has to tell a live view about
    // them. `rows` must not be used after the move.
    model.SetRows(std::move(rows));
    QCOMPARE(model.rowCount(), 65535);
    view.scrollToBottom();
    // A point 3 pixels above the lower edge lies in the last row once the view is scrolled down,
    // and x = 5 lies in the first column, which holds the index.
    QCOMPARE(view.indexAt(QPoint(5, view.viewport()->height() - 3)).data().toString(), QString("0"));
    view.scrollToTop();
    QCOMPARE(view.indexAt(QPoint(5, 3)).data().toString(), QString("65534"));
}

void TestRestorePointList::groupSelectionClearsList() {
    test::TMainFixture fixture;
    const QString archive = fixture.Archive("p", 2);
    TMainWindow& window = fixture.Open();
    TProjectNode* group = window.AddGroupNode(nullptr, "g");
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(group, archive));
    FocusRow(window, 0);
    // Shows that there is a description to clear; without it the empty text expected below would
    // prove nothing.
    QVERIFY(!test::Child<QPlainTextEdit>(&window, "restorePointDescription")->toPlainText().isEmpty());
    test::ProjectTree(window)->SelectNode(group);
    QCOMPARE(test::PointList(window)->model()->rowCount(), 0);
    QVERIFY(test::Child<QPlainTextEdit>(&window, "restorePointDescription")->toPlainText().isEmpty());
    QVERIFY(test::Child<QWidget>(&window, "projectInfoLines")->isHidden());
    QVERIFY(!test::Action(&window, "aRPDeleteAll")->isEnabled());
}

VK_GUI_TEST_MAIN(TestRestorePointList)
#include "test_restore_point_list.moc"
