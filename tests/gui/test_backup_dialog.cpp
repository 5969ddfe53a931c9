// The backup dialog and its report: the proposed version, what a backup writes, the report's
// rows, colours and summary, "No new files.", and ToDo items picked and closed.
#include "archive/todo_list.h"
#include "dialogs/backup/backup_dialog.h"
#include "dialogs/backup/backup_report_dialog.h"
#include "dialogs/todo/todo_list_dialog.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <sys/stat.h>

using namespace vk;

// Drives the real dialogs over a project and archive made afresh in each slot that needs them, so
// no slot relies on another. A click on btnBackup or btnToDo may open a modal dialog and return
// only after it closes. The slots therefore arrange the closing first, with WhenDialogShown,
// PickRows or a timer, then click, and then check the dialog, the report rows and the archive. A
// TBoxAnswers must likewise exist before a click that leads to a message box.
class TestBackupDialog : public QObject {
    Q_OBJECT
private slots:
    void versionProposal_data();
    void versionProposal();
    void backupWritesPointAndShowsReport();
    void nothingNewSaysSo();
    void nothingNewStillListsWhatWasLeftOut();
    void reportRowsColoursAndSummary();
    void emptyReport();
    void pickedToDoLinesGoOnTop();
    void enterAfterToDoPickRunsBackup();
    void pickedItemsCloseOnlyWhenWritten();
    void cancelledPickKeepsEarlierPick();
    void earlierPickFollowsADeletionInACancelledList();
};

namespace {

// One line of the report as the view gets it: the two texts and the colour of each column.
struct TReportRow {
    QString file, status;
    QColor fileColor, statusColor;
};

// Reads through the model rather than the input lists, so rows come in displayed order. A cell
// without a foreground brush would come out black, the colour of a default QBrush.
QList<TReportRow> Rows(const TBackupReportDialog& report) {
    QList<TReportRow> rows;
    const QAbstractItemModel* model = report.lvReport->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows.append({model->index(r, 0).data().toString(), model->index(r, 1).data().toString(),
                     model->index(r, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
                     model->index(r, 1).data(Qt::ForegroundRole).value<QBrush>().color()});
    return rows;
}

// Puts the four parts in version order, so one comparison checks the whole proposal.
std::vector<int> SpinValues(const TBackupDialog& dialog) {
    return {dialog.seVMajor->value(), dialog.seVMinor->value(), dialog.seVRelease->value(), dialog.seVBuild->value()};
}

// A project with three open ToDo items: A (category C), B (no category), D.
std::unique_ptr<TPBF> ProjectWithToDo(const test::TProjectFixture& project) {
    // The file gives a first backup something to store; without it there would be no point to
    // close items with.
    project.Put("a.txt", "a");
    auto pbf = project.Create();
    std::vector<TToDoItem> items;
    // The items get positions 0, 1 and 2 in this order. The tests use these numbers both as list
    // rows and as values in FChosenToDo.
    AddToDoItem(items, "A", "C", 0x00FF0000);
    AddToDoItem(items, "B", "", 0x000000FF);
    AddToDoItem(items, "D", "", 0x00000000);
    pbf->SaveToDo(std::move(items));
    return pbf;
}

// Ticks the listed rows of the picking list and confirms or cancels it.
void PickRows(std::vector<int> rows, bool confirm) {
    // Returns at once and serves one dialog, so it is called again before every click on btnToDo.
    // The Rejected result matters when a check inside fails: that ends the callback early, and the
    // helper then closes the list so the click can return.
    test::WhenDialogShown<TToDoListDialog>(
        [rows, confirm](TToDoListDialog* list) {
            QCOMPARE(list->btnClose->text(), QString("OK"));
            QVERIFY(list->btnCancel->isVisible());
            QVERIFY(!list->btnDone->isEnabled());
            // The rows must exist in the list, since topLevelItem gives null past the end.
            for (int row : rows)
                list->lvToDoList->topLevelItem(row)->setCheckState(0, Qt::Checked);
            (confirm ? list->btnClose : list->btnCancel)->click();
        },
        QDialog::Rejected);
}

} // namespace

void TestBackupDialog::versionProposal_data() {
    QTest::addColumn<QList<int>>("newest"); // empty: no restore points
    QTest::addColumn<QList<int>>("proposed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first backup") << QList<int>{} << QList<int>{0, 0, 0, 0} << "Version (old 0.0.0.0):";
    // The build alone goes up, from 15 to 16; the other three parts are kept.
    QTest::newRow("3.1.4.15") << QList<int>{3, 1, 4, 15} << QList<int>{3, 1, 4, 16} << "Version (old 3.1.4.15):";
    // 65535 is the most the build field holds, so the proposal stays there: it neither wraps to 0
    // nor carries into the release.
    QTest::newRow("build at its limit") << QList<int>{1, 2, 0, 65535} << QList<int>{1, 2, 0, 65535}
                                        << "Version (old 1.2.0.65535):";
}

void TestBackupDialog::versionProposal() {
    QFETCH(QList<int>, newest);
    QFETCH(QList<int>, proposed);
    QFETCH(QString, caption);
    test::TProjectFixture project;
    project.Put("a.txt", "a");
    auto pbf = project.Create();
    // An empty list leaves the archive without points; any other row must have four numbers. The
    // backup comes before the dialog, which takes its proposal from the newest point.
    if (!newest.isEmpty())
        pbf->Backup(test::TProjectFixture::Version(newest[0], newest[1], newest[2], newest[3]), "", true);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Backup"));
    QCOMPARE(SpinValues(dialog), std::vector<int>(proposed.begin(), proposed.end()));
    QCOMPARE(dialog.gbVersion->title(), caption);
    QCOMPARE(dialog.lblProjectName->text(), QString("Sample"));
    // The limits match the stored widths: 255 fits in 8 bits, 65535 in 16.
    QCOMPARE(dialog.seVMajor->maximum(), 255);
    QCOMPARE(dialog.seVBuild->maximum(), 65535);
}

void TestBackupDialog::backupWritesPointAndShowsReport() {
    test::TProjectFixture project;
    project.Put("src/main.c", "int main;");
    project.Put("readme.txt", "read me");
    // On Linux a backslash is an ordinary character in a file name, so this makes one file in the
    // project folder, not a folder with a file in it. It supplies the one error of the report.
    project.Put("bad\\name.txt", "a name the archive cannot hold");
    QDir().mkpath(project.Folder() + "/links");
    // The target does not exist, so the link can count as copied only if it is stored itself and
    // not followed.
    QVERIFY(QFile::link(project.Folder() + "/nowhere", project.Folder() + "/links/dangling.txt"));
    // The FIFO has no contents to read to an end: opening it for reading would wait for a writer,
    // so a backup has to skip it by its kind.
    QCOMPARE(::mkfifo((project.Folder() + "/pipe").toLocal8Bit().constData(), 0600), 0);
    auto pbf = project.Create();
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    // Minor and release keep the proposed 0, so setting 2 and 7 gives version 2.0.0.7.
    dialog.seVMajor->setValue(2);
    dialog.seVBuild->setValue(7);
    dialog.mDesc->setPlainText("First\nbackup");
    QList<TReportRow> rows;
    QString summary;
    test::WhenDialogShown<TBackupReportDialog>(
        [&](TBackupReportDialog* report) {
            QCOMPARE(report->windowTitle(), QString("Backup report"));
            QVERIFY(report->windowFlags() & Qt::WindowStaysOnTopHint);
            // Copied while the report is open, because the helper closes it as soon as this
            // callback returns.
            rows = Rows(*report);
            summary = report->lblStatus->text();
        },
        QDialog::Rejected);
    dialog.btnBackup->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    QCOMPARE(pbf->PointCount(), 1);
    QCOMPARE(pbf->PointVersionText(0), std::string("2.0.0.7"));
    // The editor's single line feed is stored as CR LF.
    QCOMPARE(pbf->PointDescription(0), std::string("First\r\nbackup"));
    // Paths show with '/'; a name that holds a backslash shows as it is. A link is stored as a
    // link; a FIFO is listed as skipped, with its kind, and is no error.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].file, QString("bad\\name.txt"));
    QCOMPARE(rows[0].status, QString("error"));
    QCOMPARE(rows[1].file, QString("links/dangling.txt"));
    QCOMPARE(rows[1].status, QString("ok"));
    QCOMPARE(rows[2].file, QString("pipe (FIFO)"));
    QCOMPARE(rows[2].status, QString("skipped"));
    QCOMPARE(rows[2].statusColor, QColor(Qt::blue));
    QCOMPARE(rows[3].file, QString("readme.txt"));
    QCOMPARE(rows[4].file, QString("src/main.c"));
    // The three are the link, readme.txt and main.c. The FIFO counts neither as copied nor as an
    // error, so five rows give 3 and 1.
    QCOMPARE(summary, QString("3 files successfully copied, 1 errors!"));
}

void TestBackupDialog::nothingNewSaysSo() {
    test::TProjectFixture project;
    auto pbf = ProjectWithToDo(project);
    // This backup stores the one file, so the click below finds nothing changed.
    pbf->Backup({}, "", true);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    // Set directly, without the picker, to check that a chosen item stays open when no point is
    // written: its DonePoint is still -1 at the end.
    dialog.FChosenToDo = {0};
    test::TBoxAnswers boxes;
    dialog.btnBackup->click();
    const TBoxCall box = boxes.Single();
    QCOMPARE(box.Kind, TBoxKind::Info);
    QCOMPARE(box.Caption, QString("Backup info!!"));
    QCOMPARE(box.Text, QString("No new files."));
    QVERIFY(!dialog.Report());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(pbf->PointCount(), 1);
    QCOMPARE(pbf->ToDoItems()[0].DonePoint, -1);
}

// The command line lists skipped and unreadable files after "No new files." too; so does the window.
void TestBackupDialog::nothingNewStillListsWhatWasLeftOut() {
    test::TProjectFixture project;
    project.Put("a.txt", "a");
    project.Put("bad\\name.txt", "a name the archive cannot hold");
    QCOMPARE(::mkfifo((project.Folder() + "/pipe").toLocal8Bit().constData(), 0600), 0);
    auto pbf = project.Create();
    // Stores a.txt. The badly named file and the FIFO cannot be stored, so the next run has
    // nothing new but still two entries to list.
    pbf->Backup({}, "", true);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    test::TBoxAnswers boxes;
    QList<TReportRow> rows;
    // The "No new files." box is answered by the recorder's handler and is no dialog of its own,
    // so the one awaited here is the report.
    test::WhenDialogShown<TBackupReportDialog>([&](TBackupReportDialog* report) { rows = Rows(*report); },
                                               QDialog::Rejected);
    dialog.btnBackup->click();
    QCOMPARE(boxes.Single().Text, QString("No new files."));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].file, QString("bad\\name.txt"));
    QCOMPARE(rows[0].status, QString("error"));
    QCOMPARE(rows[1].file, QString("pipe (FIFO)"));
    QCOMPARE(rows[1].status, QString("skipped"));
    // Showing a report does not make it a success: with no point written the dialog ends as
    // rejected.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(pbf->PointCount(), 1);
}

void TestBackupDialog::reportRowsColoursAndSummary() {
    TBackupReportDialog report;
    report.show();
    QCOMPARE(report.size(), QSize(500, 347));
    report.AddRows({"zeta.c", "beta\\x.c"}, "error");
    report.AddRows({"gamma.c", "Alpha.c", "delta.c", "epsilon.c", "beta\\a.c"}, "ok");
    const QList<TReportRow> rows = Rows(report);
    QStringList files;
    for (const TReportRow& row : rows)
        files << row.file;
    // Rows of both calls are merged into one order: beta\a.c from the second call stands before
    // beta\x.c from the first.
    QCOMPARE(files, (QStringList{"Alpha.c", "beta\\a.c", "beta\\x.c", "delta.c", "epsilon.c", "gamma.c", "zeta.c"}));
    for (const TReportRow& row : rows) {
        QCOMPARE(row.fileColor, QColor(Qt::blue));
        // An error turns the status column red; the file name stays blue in either case.
        QCOMPARE(row.statusColor, row.status == "error" ? QColor(Qt::red) : QColor(Qt::blue));
    }
    QCOMPARE(report.FOkCount, 5);
    QCOMPARE(report.FErrorCount, 2);
    QCOMPARE(report.lblStatus->text(), QString("5 files successfully copied, 2 errors!"));
    QCOMPARE(report.lblStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
    report.resize(640, 400);
    // The name column follows the width of the report: at 640 pixels it takes 540 and leaves 100.
    QCOMPARE(report.lvReport->columnWidth(0), 540);
}

void TestBackupDialog::emptyReport() {
    TBackupReportDialog report;
    // Empty lists must still produce the summary line, with zeros, and must not turn it red.
    report.AddRows({}, "error");
    report.AddRows({}, "ok");
    QCOMPARE(report.lvReport->model()->rowCount(), 0);
    QCOMPARE(report.lblStatus->text(), QString("0 files successfully copied, 0 errors!"));
    QVERIFY(report.lblStatus->palette().color(QPalette::WindowText) != QColor(Qt::red));
}

void TestBackupDialog::pickedToDoLinesGoOnTop() {
    test::TProjectFixture project;
    auto pbf = ProjectWithToDo(project);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    dialog.mDesc->setPlainText("typed text");
    PickRows({0, 1}, true);
    dialog.btnToDo->click();
    // The lines go in at the top one after another, so the last picked ends up first: A is put
    // above the typed text, then B above A. B has no category and gets no brackets.
    QCOMPARE(dialog.mDesc->toPlainText(), QString("+B\n+(C)A\ntyped text"));
    QCOMPARE(dialog.FChosenToDo, (std::vector<int>{0, 1}));
    // A second pick replaces the chosen items and inserts its lines again.
    PickRows({1}, true);
    dialog.btnToDo->click();
    QCOMPARE(dialog.mDesc->toPlainText(), QString("+B\n+B\n+(C)A\ntyped text"));
    QCOMPARE(dialog.FChosenToDo, std::vector<int>{1});
}

void TestBackupDialog::enterAfterToDoPickRunsBackup() {
    test::TProjectFixture project;
    auto pbf = ProjectWithToDo(project);
    // Leaves nothing new to store, so the backup started by Enter shows itself by a message box
    // and needs no report to be closed.
    pbf->Backup({}, "", true);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    // Focus and default button handling depend on the window being active.
    QApplication::setActiveWindow(&dialog);
    // Any picker opened from here on is counted and closed.
    int pickers = 0;
    // A repeating timer is used instead of PickRows, which serves one dialog: if Enter wrongly
    // opened a second picker, it would be closed and counted rather than block the test.
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, [&pickers] {
        if (auto* list = qobject_cast<TToDoListDialog*>(QApplication::activeModalWidget())) {
            ++pickers;
            list->reject();
        }
    });
    closer.start();
    dialog.btnToDo->setFocus();
    dialog.btnToDo->click();
    QCOMPARE(pickers, 1);
    // In a Qt dialog a focused push button can become the default one, and Return would then open
    // the picker again. After a pick the default has to be btnBackup, even though the focus was
    // set on btnToDo.
    QVERIFY(dialog.btnBackup->isDefault());
    test::TBoxAnswers boxes;
    // Sent to btnToDo on purpose. The count staying at 1 shows that no picker opened, and the box
    // shows that the backup ran.
    QTest::keyClick(dialog.btnToDo, Qt::Key_Return);
    QCOMPARE(pickers, 1);
    QCOMPARE(boxes.Single().Text, QString("No new files."));
}

void TestBackupDialog::pickedItemsCloseOnlyWhenWritten() {
    test::TProjectFixture project;
    auto pbf = ProjectWithToDo(project);
    // With the first item deleted, the second row is the item that was at position 2.
    std::vector<TToDoItem> items = pbf->ToDoItems();
    // Leaves B at position 0 and D at 1, so ticking row 1 picks D.
    DeleteToDoItem(items, 0);
    pbf->SaveToDo(std::move(items));
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    PickRows({1}, true);
    dialog.btnToDo->click();
    // No callback is needed here; the report just has to be closed so that the click returns.
    test::WhenDialogShown<TBackupReportDialog>(nullptr, QDialog::Rejected);
    dialog.btnBackup->click();
    QCOMPARE(pbf->PointCount(), 1);
    QCOMPARE(pbf->ToDoItems()[0].DonePoint, -1);
    QCOMPARE(pbf->ToDoItems()[1].Text, std::string("D"));
    // DonePoint holds the index of the point that closed the item: 0 is the backup just made, -1
    // an open item.
    QCOMPARE(pbf->ToDoItems()[1].DonePoint, 0);
    // The object is dropped first, so the list below is read from the file and not from memory.
    pbf.reset();
    QCOMPARE(project.Open()->ToDoItems()[1].DonePoint, 0); // written to the archive
}

void TestBackupDialog::cancelledPickKeepsEarlierPick() {
    test::TProjectFixture project;
    auto pbf = ProjectWithToDo(project);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    // Picks D. The second pick ticks A but is cancelled, so it changes neither the chosen items
    // nor the description.
    PickRows({2}, true);
    dialog.btnToDo->click();
    PickRows({0}, false);
    dialog.btnToDo->click();
    QCOMPARE(dialog.FChosenToDo, std::vector<int>{2});
    QCOMPARE(dialog.mDesc->toPlainText(), QString("+D"));
}

// Deleting an item in the list saves at once and moves the later items up, even when the list
// is then cancelled: the earlier pick must still close the items it named.
void TestBackupDialog::earlierPickFollowsADeletionInACancelledList() {
    test::TProjectFixture project;
    auto pbf = ProjectWithToDo(project);
    TBackupDialog dialog(nullptr, *pbf);
    dialog.show();
    PickRows({2}, true);
    dialog.btnToDo->click();
    test::TBoxAnswers boxes;
    // Deleting asks for confirmation. Without this queued yes the answer would be no, and the item
    // would stay.
    boxes.Queue(true);
    test::WhenDialogShown<TToDoListDialog>(
        [](TToDoListDialog* list) {
            // Makes A the current item for the delete button; cancelling afterwards does not bring
            // it back.
            list->lvToDoList->setCurrentItem(list->lvToDoList->topLevelItem(0));
            list->btnDelete->click();
            list->btnCancel->click();
        },
        QDialog::Rejected);
    dialog.btnToDo->click();
    // Two of three items are left, and D has moved from 2 to 1. The earlier pick must follow it,
    // or the backup would look for position 2, which no longer exists.
    QCOMPARE(pbf->ToDoItems().size(), std::size_t{2});
    test::WhenDialogShown<TBackupReportDialog>(nullptr, QDialog::Rejected);
    dialog.btnBackup->click();
    QCOMPARE(pbf->PointCount(), 1);
    // B moved to position 0 and was never picked, so it stays open while D is closed by point 0.
    QCOMPARE(pbf->ToDoItems()[0].DonePoint, -1);
    QCOMPARE(pbf->ToDoItems()[1].Text, std::string("D"));
    QCOMPARE(pbf->ToDoItems()[1].DonePoint, 0);
}

VK_GUI_TEST_MAIN(TestBackupDialog)
#include "test_backup_dialog.moc"
