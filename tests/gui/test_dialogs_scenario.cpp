// The whole job through the windows: a new project on a real folder with exclusions, a ToDo
// item, a backup, changed and deleted files, a second backup that closes the item, and the
// first restore point restored into a new folder, byte for byte and date for date.
#include "app/main_window.h"
#include "app/project_dialogs.h"
#include "app/project_tree.h"
#include "dialogs/backup/backup_dialog.h"
#include "dialogs/backup/backup_report_dialog.h"
#include "dialogs/common/progress_window.h"
#include "dialogs/project/exclusions_dialog.h"
#include "dialogs/project/project_properties_dialog.h"
#include "dialogs/restore/restore_dialog.h"
#include "dialogs/restore/restore_model.h"
#include "dialogs/todo/todo_edit_dialog.h"
#include "dialogs/todo/todo_list_dialog.h"
#include "qtcommon/file_dialogs.h"
#include "tests/gui/dialog_fixture.h"
#include "tests/gui/gui_test_util.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace vk;

// Drives the project dialogs and the main window's commands with scripted clicks, then checks the
// archive and the files on disk. Handlers are registered with WhenDialogShown before the call,
// click or action that opens their dialog, and nested dialogs get theirs inside the outer handler.
// The first test carries one archive from creation through two backups to a restore, so its steps
// depend on their order. The second opens the same dialogs through the main window's actions, each
// acting on the project and restore point selected before it.
class TestDialogsScenario : public QObject {
    Q_OBJECT
private slots:
    void newProjectBackupTwiceRestoreFirst();
    void mainWindowCommandsOpenTheDialogs();
};

namespace {

struct TFileState {
    QByteArray bytes;
    qint64 mtime = 0;
    bool operator==(const TFileState&) const = default;
};

// Every file below the folder by its relative path.
QMap<QString, TFileState> Snapshot(const QString& folder) {
    // QMap keeps its keys sorted, so the keys of two snapshots can be compared as lists. Folders
    // get no entry of their own; an empty folder leaves no trace here.
    QMap<QString, TFileState> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The key is relative to the folder, so the project and the restored copy give equal keys
        // although they lie in different places. Dates are cut to whole seconds.
        files.insert(QDir(folder).relativeFilePath(path),
                     {file.readAll(), QFileInfo(path).lastModified().toSecsSinceEpoch()});
    }
    return files;
}

QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    // The fixed seed gives the same bytes on each run; bounded(256) yields 0 to 255, so any byte
    // value can occur.
    QRandomGenerator generator(7);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Runs the backup dialog: version as proposed, `description`, optionally picking all ToDo rows.
QStringList Backup(TPBF& pbf, const QString& description, bool pickToDo, QString* proposed) {
    // Filled by the innermost handler and returned after ExecBackupDialog; the lambdas may hold
    // references to locals because they run during that call.
    QStringList reported;
    test::WhenDialogShown<TBackupDialog>(
        [&](TBackupDialog* dialog) {
            *proposed = QString::fromStdString(VersionText(dialog->Version()));
            dialog->mDesc->setPlainText(description);
            if (pickToDo) {
                // Set before btnToDo is clicked below, since that click opens the list. Ticking
                // the rows is what lets the backup close the items.
                test::WhenDialogShown<TToDoListDialog>(
                    [](TToDoListDialog* list) {
                        for (int i = 0; i < list->lvToDoList->topLevelItemCount(); ++i)
                            list->lvToDoList->topLevelItem(i)->setCheckState(0, Qt::Checked);
                        list->btnClose->click();
                    },
                    QDialog::Rejected);
                dialog->btnToDo->click();
            }
            // The report appears as a result of btnBackup, so its handler has to stand before that
            // click. Column 0 of its rows holds the file names.
            test::WhenDialogShown<TBackupReportDialog>(
                [&](TBackupReportDialog* report) {
                    for (int r = 0; r < report->lvReport->model()->rowCount(); ++r)
                        reported << report->lvReport->model()->index(r, 0).data().toString();
                },
                QDialog::Rejected);
            dialog->btnBackup->click();
        },
        QDialog::Rejected);
    // qFail is called directly because QVERIFY returns without a value, which a function returning
    // a QStringList can't do. It records the failure and the helper still returns.
    if (!ExecBackupDialog(nullptr, pbf))
        QTest::qFail("the backup wrote no restore point", __FILE__, __LINE__);
    return reported;
}

} // namespace

// Seven files go in, five pass the exclusions, and the archive is then changed by two backups. The
// last part restores point 0 and compares it with a snapshot taken before anything ran.
void TestDialogsScenario::newProjectBackupTwiceRestoreFirst() {
    test::TProjectFixture project;
    project.Put("readme.txt", "Read me first.\n", 1600000000);
    project.Put("src/main.c", "int main(void) { return 0; }\n", 1600000010);
    // The CR LF endings here, the empty file and the random bytes below would show a conversion or
    // a lost file on the way through the archive.
    project.Put("src/forms/dialog.pas", "unit dialog;\r\nend.\r\n", 1600000020);
    project.Put("data/blob.bin", RandomBytes(300000), 1600000030);
    project.Put("data/empty.dat", "", 1600000040);
    project.Put("notes.tmp", "excluded by mask", 1600000050);
    project.Put("build/out.o", "excluded with its folder", 1600000060);
    // Taken before main.c is rewritten and readme.txt removed further down; later the folder no
    // longer holds what point 0 must give back.
    const QMap<QString, TFileState> original = Snapshot(project.Folder());

    // New project, with a mask and a folder excluded.
    test::WhenDialogShown<TProjectPropertiesDialog>(
        [&](TProjectPropertiesDialog* dialog) {
            dialog->leProjectName->setText("Scenario");
            // The picker's answer has to be in place before the click that opens the picker.
            TFileDialog::SetNextDirectory(project.Folder());
            dialog->sbProjectFolder->click();
            dialog->leProjectFile->setText(project.ArchivePath());
            dialog->mProjectDesc->setPlainText("A project made through the windows");
            // The exclusions are entered before btnSave, as part of creating the project, and the
            // project folder is already chosen by then. The build folder picked here lies below
            // it; the exclusions dialog refuses a folder outside the project.
            test::WhenDialogShown<TExclusionsDialog>(
                [&](TExclusionsDialog* exclusions) {
                    exclusions->edtMask->setText("*.tmp");
                    exclusions->btnMaskAdd->click();
                    TFileDialog::SetNextDirectory(project.Folder() + "/build");
                    exclusions->btnFolderAdd->click();
                    exclusions->btnOk->click();
                },
                QDialog::Rejected);
            dialog->btnExclusions->click();
            dialog->btnSave->click();
        },
        QDialog::Rejected);
    QCOMPARE(ExecNewProjectDialog(nullptr), project.ArchivePath());

    // The archive is opened from its path, so what the dialog wrote is read back rather than taken
    // from the dialog.
    TPBF pbf(project.ArchivePath().toStdString());
    QCOMPARE(int(pbf.Open()), int(TOpenResult::Ok));
    pbf.SetProgressFactory(MakeProgressFactory(nullptr));

    // A ToDo item, closed later by the second backup.
    test::WhenDialogShown<TToDoListDialog>(
        [](TToDoListDialog* list) {
            // Registered inside the list's handler because btnAdd, clicked below, opens the edit
            // dialog while the list is still showing.
            test::WhenDialogShown<TToDoEditDialog>(
                [](TToDoEditDialog* edit) {
                    edit->mToDo->setPlainText("Fix the main loop");
                    edit->btnSave->click();
                },
                QDialog::Rejected);
            list->btnAdd->click();
            list->btnClose->click();
        },
        QDialog::Rejected);
    ExecToDoList(nullptr, pbf);
    QCOMPARE(pbf.ToDoItems().size(), std::size_t(1));

    QString proposed;
    QStringList stored = Backup(pbf, "First backup", false, &proposed);
    QCOMPARE(proposed, QString("0.0.0.0"));
    // Sorted so that the check doesn't depend on the order of the report's rows. Of the seven
    // files, notes.tmp falls to the mask and build/out.o to the folder.
    stored.sort();
    QCOMPARE(stored,
             (QStringList{"data/blob.bin", "data/empty.dat", "readme.txt", "src/forms/dialog.pas", "src/main.c"}));
    QCOMPARE(pbf.ToDoItems()[0].DonePoint, -1);

    // Change a file, delete one, add one.
    project.Put("src/main.c", "int main(void) { return 1; }\n", 1700000000);
    QVERIFY(QFile::remove(project.Folder() + "/readme.txt"));
    project.Put("src/added.c", "void added(void) {}\n", 1700000002);
    stored = Backup(pbf, "Second backup", true, &proposed);
    QCOMPARE(proposed, QString("0.0.0.1"));
    stored.sort();
    // The removed readme.txt isn't reported, and neither are the three unchanged files.
    QCOMPARE(stored, (QStringList{"src/added.c", "src/main.c"}));
    QCOMPARE(pbf.PointCount(), 2);
    // The closed item goes in front of the typed description, marked with "+" and ended by CR LF.
    QCOMPARE(pbf.PointDescription(1), std::string("+Fix the main loop\r\nSecond backup"));
    // The index of the point that closed the item: the second backup is point 1.
    QCOMPARE(pbf.ToDoItems()[0].DonePoint, 1);

    // Restore the first restore point into a new folder.
    const QString target = project.Root() + "/restored";
    test::WhenDialogShown<TRestoreDialog>(
        [&](TRestoreDialog* dialog) {
            dialog->edtRestoreFolder->setText(target);
            // Checking the root has to take in the whole tree, since all files of the point are
            // expected in the target.
            dialog->Model()->SetNodeCheck(TRestoreTree::kRoot, true);
            dialog->btnRestore->click();
            dialog->btnClose->click();
        },
        QDialog::Rejected);
    std::shared_ptr<const TEffectiveList> opened;
    // Index 0 asks for the first point although a newer one exists, so readme.txt must return and
    // main.c must have its old text.
    ExecRestoreDialog(nullptr, pbf, 0, opened);

    QMap<QString, TFileState> expected = original;
    expected.remove("notes.tmp");
    expected.remove("build/out.o");
    const QMap<QString, TFileState> restored = Snapshot(target);
    // Compared before the contents: a missing or surplus file fails here, whereas [] on a const
    // QMap would quietly give an empty state for a missing name.
    QCOMPARE(restored.keys(), expected.keys());
    for (const QString& name : expected.keys()) {
        QVERIFY2(restored[name].bytes == expected[name].bytes, qPrintable(name));
        QCOMPARE(restored[name].mtime, expected[name].mtime);
    }
}

// New, Backup, ToDo list..., Properties... and Open (restore) of the main window with the dialogs
// of this build.
void TestDialogsScenario::mainWindowCommandsOpenTheDialogs() {
    test::TMainFixture fixture;
    const QString folder = fixture.Path("app");
    QDir().mkpath(folder + "/src");
    QFile source(folder + "/src/main.c");
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("int main;");
    // Closed here so that the buffered text is on disk before the backup reads the file.
    source.close();
    TMainWindow& window = fixture.Open({}, DefaultProjectDialogs());

    test::WhenDialogShown<TProjectPropertiesDialog>(
        [&](TProjectPropertiesDialog* dialog) {
            dialog->leProjectName->setText("Commands");
            dialog->leProjectFolder->setText(folder);
            dialog->leProjectFile->setText(fixture.Path("commands.pbf"));
            dialog->btnSave->click();
        },
        QDialog::Rejected);
    test::Action(&window, "aProjectNew")->trigger();
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    // The commands that follow work on the current project, so the new node is selected first.
    test::ProjectTree(window)->SelectNode(test::ProjectTree(window)->topLevelItem(0));
    QVERIFY(window.State().Current());

    test::WhenDialogShown<TBackupDialog>(
        [](TBackupDialog* dialog) {
            test::WhenDialogShown<TBackupReportDialog>(nullptr, QDialog::Rejected);
            dialog->btnBackup->click();
        },
        QDialog::Rejected);
    test::Action(&window, "aBackup")->trigger();
    QCOMPARE(test::PointList(window)->model()->rowCount(), 1);

    // Filled in the handlers and compared after trigger() returns, because a failing QCOMPARE
    // inside a lambda would leave just the lambda.
    QString listCaption, propertiesName;
    test::WhenDialogShown<TToDoListDialog>([&](TToDoListDialog* list) { listCaption = list->windowTitle(); },
                                           QDialog::Rejected);
    test::Action(&window, "aToDoList")->trigger();
    QCOMPARE(listCaption, QString("Commands ToDo List"));
    test::WhenDialogShown<TProjectPropertiesDialog>(
        [&](TProjectPropertiesDialog* dialog) { propertiesName = dialog->leProjectName->text(); }, QDialog::Rejected);
    test::Action(&window, "aProjectProperties")->trigger();
    QCOMPARE(propertiesName, QString("Commands"));

    // -1 can't be mistaken for a count, so a dialog that never appeared fails the check for 3.
    int files = -1;
    // The restore command needs a current row in the point list; row 0 is the backup made above.
    test::PointList(window)->setCurrentIndex(test::PointList(window)->model()->index(0, 0));
    test::WhenDialogShown<TRestoreDialog>([&](TRestoreDialog* dialog) { files = dialog->Model()->Tree().NodeCount(); },
                                          QDialog::Rejected);
    test::Action(&window, "aRPOpen")->trigger();
    QCOMPARE(files, 3); // the project, src and main.c
    QVERIFY(!window.State().ParametersHeld());
}

VK_GUI_TEST_MAIN(TestDialogsScenario)
#include "test_dialogs_scenario.moc"
