// The main window's commands: each menu entry and shortcut runs its command, the window-level
// commands, the tool bar layout, commands whose dialogs this build lacks, shrink and history
// export.
#include "app/customize.h"
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/program/about.h"
#include "dialogs/program/settings_dialog.h"
#include "qtcommon/file_dialogs.h"
#include "support/program_info.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>

using namespace vk;

namespace {

// The menu bar's entry of that command, as the user reaches it.
QAction* MenuEntry(TMainWindow& window, const QString& name) {
    // Only the menus directly on the bar are searched, one level deep: an entry inside a submenu
    // is not found. The result is null then, which the callers turn into a failed check.
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* entry : menu->menu()->actions())
                if (entry->objectName() == name)
                    return entry;
    return nullptr;
}

// Tray entries are found by their visible text, matched exactly, so a renamed entry gives null
// here. windowAndTray() uses the result without asking.
QAction* TrayEntry(TMainWindow& window, const QString& text) {
    for (QAction* entry : test::Child<QMenu>(&window, "trayMenu")->actions())
        if (entry->text() == text)
            return entry;
    return nullptr;
}

// Fills the file with an xorshift sequence from a fixed seed: the bytes are the same in each run,
// yet have no pattern that packing could use. The shrink tests need this, because 4000 bytes of
// repeated data could pack down to less than the 1024 bytes of slack that Shrink waits for.
void WriteRandomFile(const QString& path, int size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray data(size, '\0');
    // The start value must not be zero: shifting and xoring zero gives zero again, and the file
    // would hold nothing but zero bytes.
    quint32 x = 2463534242u;
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low eight bits go into the file; the whole 32-bit state carries on to the next
        // byte.
        c = static_cast<char>(x);
    }
    file.write(data);
}

// What the bench selects before the command runs. Project also makes the first restore point
// current; Nothing clears the selection.
enum class TSelect { Nothing, Project, Group };

// One command as the user reaches it, with the selection it needs and what it visibly does.
struct TCommandRow {
    const char* Entry; // a command's object name in the menus, or "tray:" and the tray menu's text
    TSelect Select;
    // The complete expected record, a single line. The prefix "window: " has a second effect: it
    // makes Run() arm a handler that closes the modal window.
    QString Seen;
    // Needed for "restored", since Run() records a change of the minimized state and not the state
    // itself.
    bool StartMinimized = false;
};

// A window with the group "G" holding the project "commands" (two restore points and dead bytes
// to shrink); every project dialog, box, modal window, shell call and visible change is recorded
// as one line.
class TCommandBench {
public:
    // The order matters: the archives are finished and closed on disk before the window attaches
    // one of them, and the selection is made after the window is shown, because showing applies
    // the selection again. The dialog callbacks hold `this`, so a bench must stay where it was
    // built.
    explicit TCommandBench(const TCommandRow& row) : FRow(row) {
        const QString archive = FFixture.Archive("commands", 2);
        FOther = FFixture.Archive("other", 1);
        AddDeadBytes(archive);
        TProjectDialogs dialogs;
        dialogs.Options = [this](QWidget*) {
            Record("Options dialog");
            return false;
        };
        // The empty name means that no project was created, so the project count stays at 1 and no
        // "projects" line follows.
        dialogs.NewProject = [this](QWidget*, const std::function<bool(const std::string&)>&) {
            Record("New project dialog");
            return QString();
        };
        dialogs.Backup = [this](QWidget*, TPBF&) { Record("Backup dialog"); };
        dialogs.ToDoList = [this](QWidget*, TPBF&) { Record("ToDo list dialog"); };
        dialogs.Properties = [this](QWidget*, TPBF&) {
            Record("Properties dialog");
            return false;
        };
        dialogs.Restore = [this](QWidget*, TPBF&, int, std::shared_ptr<const TEffectiveList>&) {
            Record("Restore dialog");
        };
        TMainWindow& window = FFixture.Open({}, dialogs);
        FGroup = window.AddGroupNode(nullptr, "G");
        FProject = window.AttachProjectBackupFile(FGroup, archive);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A null node stands for no selection. It is passed on purpose: without it, a row for
        // TSelect::Nothing would depend on what adding the nodes had selected.
        test::ProjectTree(window)->SelectNode(row.Select == TSelect::Project ? FProject
                                              : row.Select == TSelect::Group ? FGroup
                                                                             : nullptr);
        // The commands on a restore point need a current row in the point list, not just a
        // selected project.
        if (row.Select == TSelect::Project)
            test::PointList(window)->setCurrentIndex(test::PointList(window)->model()->index(0, 0));
        // Done here and not in Run(), which reads the minimized state just before the trigger and
        // compares it afterwards.
        if (row.StartMinimized)
            window.showMinimized();
    }

    TMainWindow& Window() { return FFixture.Window(); }
    // The five characters of "tray:" are cut off, so "tray:About" looks for "About" in the tray
    // menu. A name without the prefix is looked up as an object name in the menu bar. Null means
    // not found.
    QAction* Entry() {
        const QString entry = FRow.Entry;
        return entry.startsWith("tray:") ? TrayEntry(Window(), entry.mid(5)) : MenuEntry(Window(), entry);
    }

    // What `trigger` did.
    QStringList Run(const std::function<void()>& trigger) {
        // Takes the state before the trigger, runs it, then records each difference. Lines from
        // dialogs and modal windows come first, as they are written during the trigger; boxes,
        // shell calls and state changes follow. FSeen is not cleared, so a bench serves for one
        // run.
        TMainWindow& window = Window();
        // The handler has to be armed before the trigger, which does not return while the modal
        // window is open.
        if (FRow.Seen.startsWith("window: "))
            test::WhenModalShown([this](QDialog* dialog) {
                Record("window: " + dialog->windowTitle());
                // Rejecting makes the command end as if cancelled: the rows that ask for a node
                // name add or rename nothing.
                dialog->reject();
            });
        // Both file dialog answers are set for each row, whichever command runs. Attaching picks
        // the second archive, which gives "projects 1 -> 2"; exporting the history writes to
        // history.htm.
        TFileDialog::SetNextFileNames({FOther});
        TFileDialog::SetNextFileName(FFixture.Path("history.htm"));
        const int projects = Projects();
        // The size is read through a new QFileInfo before and after, because a QFileInfo object
        // may keep the values it has read once.
        const std::int64_t size = QFileInfo(FFixture.Path("commands.pbf")).size();
        const bool minimized = window.isMinimized();
        // Only a project that was inside the group can be reported as moved. The node is looked at
        // again after the trigger, so it must still exist then; the detach row meets this because
        // its question is not confirmed.
        const bool inGroup = FProject->parent() == FGroup;
        // No answer is queued, so the questions count as not confirmed. If the detach question
        // were accepted, "projects 1 -> 0" would follow the box and the row would fail. Both
        // recorders must exist before the trigger to catch its calls.
        test::TBoxAnswers boxes;
        test::TShellRecorder shell;
        trigger();
        for (const TBoxCall& call : boxes.Calls())
            Record("box: " + call.Text);
        // The folder of the manual depends on where the program runs, so its path is reduced to
        // "manual"; other targets are recorded in full. The verb is left to helpWebSiteAndAbout().
        for (const auto& [file, verb] : shell.Calls())
            Record("shell: " + (file.endsWith("/Vorkeep.html") ? QString("manual") : file));
        // The line holds both counts, so the row tells attaching one project, "projects 1 -> 2",
        // from attaching it twice.
        if (Projects() != projects)
            Record(QString("projects %1 -> %2").arg(projects).arg(Projects()));
        // Only a smaller file counts. A command that makes the archive grow leaves no line here.
        if (QFileInfo(FFixture.Path("commands.pbf")).size() < size)
            Record("archive shrunk");
        if (QFile::exists(FFixture.Path("history.htm")))
            Record("history written");
        if (inGroup && FProject->parent() == nullptr)
            Record("moved to root");
        // Visibility is asked first: a hidden window is recorded as "closed" whatever its
        // minimized state. A window minimized to the task bar is still visible and so reaches the
        // second test.
        if (!window.isVisible())
            Record("closed");
        else if (window.isMinimized() != minimized)
            Record(minimized ? "restored" : "minimized");
        return FSeen;
    }

private:
    void Record(const QString& line) { FSeen << line; }
    // Groups are in AllNodes() too and are passed over, so the bench starts with a count of 1
    // although its tree has two nodes.
    int Projects() {
        int count = 0;
        for (TProjectNode* node : test::ProjectTree(Window())->AllNodes())
            count += node->IsProject() ? 1 : 0;
        return count;
    }
    // Backs up a third point with 4000 bytes of noise and deletes it again. The archive is back at
    // two points, but the bytes of the third stay behind in the file, which is what enables Shrink
    // for the project.
    void AddDeadBytes(const QString& archive) {
        WriteRandomFile(FFixture.Path("commands-src/blob.bin"), 4000);
        TPBF pbf(archive.toStdString());
        QCOMPARE(pbf.Open(), TOpenResult::Ok);
        pbf.Backup({}, "with blob", true);
        pbf.DeleteLastPoint();
        // Closed before the constructor goes on, so that the window later opens the finished file.
        pbf.Close();
    }

    // A copy of the row, so the bench does not depend on the list it came from.
    TCommandRow FRow;
    test::TMainFixture FFixture;
    // An archive that is not in the tree at the start; it is the answer to the file dialog of the
    // attach command.
    QString FOther;
    TProjectNode* FGroup = nullptr;
    // Node in the window's tree, child of FGroup until a command moves it. Its null parent means
    // the top level.
    TProjectNode* FProject = nullptr;
    QStringList FSeen;
};

// The table behind both the menu test and the shortcut test, so a new row is covered by both.
// Titles and box texts are compared in full: a change of wording in the program has to be made
// here too. The entry must be enabled under the selection the row names.
QList<TCommandRow> CommandRows() {
    return {
        {"aOptions", TSelect::Nothing, "Options dialog"},
        {"aCustomize", TSelect::Nothing, "window: Customize"},
        {"aMinimize", TSelect::Nothing, "minimized"},
        {"aExit", TSelect::Nothing, "closed"},
        {"aBackup", TSelect::Project, "Backup dialog"},
        {"aProjectNew", TSelect::Nothing, "New project dialog"},
        {"aProjectAttach", TSelect::Nothing, "projects 1 -> 2"},
        {"aProjectDetach", TSelect::Project, "box: Remove this project from the list?"},
        {"aShrink", TSelect::Project, "archive shrunk"},
        {"aExportHistory", TSelect::Project, "history written"},
        {"aToDoList", TSelect::Project, "ToDo list dialog"},
        {"aProjectProperties", TSelect::Project, "Properties dialog"},
        {"aGroupAddRoot", TSelect::Nothing, "window: Enter new root node name:"},
        {"aGroupAdd", TSelect::Group, "window: Enter new node name:"},
        {"aGroupRename", TSelect::Group, "window: Adding new node name:"},
        {"aGroupDelete", TSelect::Group, "box: You cann't delete non empty group!"},
        {"aMoveToRoot", TSelect::Project, "moved to root"},
        {"aRPOpen", TSelect::Project, "Restore dialog"},
        {"aRPDelete", TSelect::Project, "box: Delete last restore point?"},
        {"aRPDeleteAll", TSelect::Project, "box: Do you really want to delete all backups?"},
        {"aHelp", TSelect::Nothing, "shell: manual"},
        {"aWebSite", TSelect::Nothing, "shell: " + QString(WebSiteAddress())},
        {"aAbout", TSelect::Nothing, "window: About"},
        {"tray:About", TSelect::Nothing, "window: About"},
        {"tray:Restore", TSelect::Nothing, "restored", true},
        {"tray:Exit", TSelect::Nothing, "closed"},
    };
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the slot of the same name.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void menuEntriesRunTheirCommands();
    void shortcutsRunTheirCommands();
    void shortcutsAreUnique();
    void popupsAndToolBarOfferTheCommands();
    void windowAndTray();
    void initialStateDisablesSelectionCommands();
    void rightClickOnToolBarOffersCustomize();
    void minimizeWithoutTrayGoesToTaskBar();
    void restoreBringsWindowBack();
    void helpWebSiteAndAbout();
    void aboutBoxTexts();
    void customizeChangesToolBar();
    void commandsWithoutDialogSaySo_data();
    void commandsWithoutDialogSaySo();
    void backupNeedsProjectFolder();
    void attachingADamagedArchiveShowsTheDamage();
    void optionsAppliesInfoPanelAtOnce();
    void shrinkOfferedOnlyWithSlack();
    void exportHistory();
    void exitSavesConfiguration();
};

// Each entry of the menu bar and the tray menu does what it says, on the selection it is
// offered for.
void TestCommands::menuEntriesRunTheirCommands() {
    for (const TCommandRow& row : CommandRows()) {
        // A new bench for each row, because commands such as exit, shrink or move to root leave a
        // state that the next row could not start from.
        TCommandBench bench(row);
        QAction* entry = bench.Entry();
        QVERIFY2(entry, row.Entry);
        // Checked apart from the result, so that a greyed entry is reported as such and not as a
        // command that did nothing.
        QVERIFY2(entry->isEnabled(), row.Entry);
        QCOMPARE(bench.Run([entry] { entry->trigger(); }), QStringList({row.Seen}));
    }
}

// A command's shortcut, pressed in the window, does what its menu entry does.
void TestCommands::shortcutsRunTheirCommands() {
    // Counts the shortcuts really pressed. Without it the test would pass if no command had a
    // shortcut left, since each row would be skipped.
    int pressed = 0;
    for (const TCommandRow& row : CommandRows()) {
        if (QString(row.Entry).startsWith("tray:"))
            continue;
        TCommandBench bench(row);
        const QKeySequence shortcut = test::Action(&bench.Window(), row.Entry)->shortcut();
        if (shortcut.isEmpty())
            continue;
        // Qt matches shortcuts against the active window, so the key press has to wait for the
        // activation.
        bench.Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bench.Window()));
        QCOMPARE(bench.Run([&] { QTest::keySequence(&bench.Window(), shortcut); }), QStringList({row.Seen}));
        ++pressed;
    }
    QVERIFY(pressed > 0);
}

// Two commands on one key would make Qt run neither.
void TestCommands::shortcutsAreUnique() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    QHash<QString, QString> owners;
    // The search goes through children at any depth, so actions that belong to menus or the tray
    // are compared as well as those of the window.
    for (QAction* action : window.findChildren<QAction*>()) {
        // The tray's Exit only shows the key of the window's Exit.
        if (action->shortcut().isEmpty() || action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        // The key's text, such as "Ctrl+X", serves as the hash key, and the earlier owner's name
        // is kept so that a clash names both commands.
        const QString key = action->shortcut().toString();
        QVERIFY2(!owners.contains(key), qPrintable(key + ": " + owners.value(key) + ", " + action->objectName()));
        owners.insert(key, action->objectName());
    }
    QVERIFY(!owners.isEmpty());
}

// The context menus and the tool bar offer the window's commands themselves, so they run what
// the menu bar runs.
void TestCommands::popupsAndToolBarOfferTheCommands() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    // The comparison below is by pointer. An action that merely has the same text or name as a
    // command would fail, since it could be enabled or wired differently.
    const QList<QAction*> commands = window.actions();
    QList<QAction*> offered = test::Child<QToolBar>(&window, "mainToolBar")->actions();
    for (const char* popup : {"projectTreeMenu", "restorePointListMenu", "toolBarMenu"})
        offered += test::Child<QMenu>(&window, popup)->actions();
    int entries = 0;
    for (QAction* action : offered) {
        if (action->isSeparator())
            continue;
        QVERIFY2(commands.contains(action), qPrintable(action->text()));
        // The lookup by name must lead back to the same object, which also shows that the command
        // can be reached from the menu bar.
        QVERIFY2(MenuEntry(window, action->objectName()) == action, qPrintable(action->objectName()));
        ++entries;
    }
    // Guards against empty menus and an empty tool bar, with which the loop would check nothing.
    QVERIFY(entries > 0);
}

void TestCommands::windowAndTray() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    // This is the key shown beside the tray entry. shortcutsAreUnique() leaves it out by its
    // widget-only context.
    QCOMPARE(TrayEntry(window, "Exit")->shortcut().toString(), QString("Ctrl+X"));
    QCOMPARE(test::Child<QSystemTrayIcon>(&window, "trayIcon")->toolTip(), QString("Vorkeep"));
    QCOMPARE(window.windowTitle(), QString("Vorkeep"));
    QCOMPARE(window.size(), QSize(700, 500));
    QCOMPARE(window.minimumSize(), QSize(640, 400));
}

void TestCommands::initialStateDisablesSelectionCommands() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 2);
    TMainWindow& window = fixture.Open({a}); // the parameter selects the project
    // The window is not shown yet. Although the parameter names a project, the commands that need
    // a selection must still be disabled at this stage.
    for (const char* name :
         {"aToDoList", "aBackup", "aProjectDetach", "aExportHistory", "aProjectProperties", "aShrink", "aGroupAdd",
          "aGroupRename", "aGroupDelete", "aMoveToRoot", "aRPOpen", "aRPDelete", "aRPDeleteAll"})
        QVERIFY2(!test::Action(&window, name)->isEnabled(), name);
    // A new root group needs no selection, so this command is available from the start.
    QVERIFY(test::Action(&window, "aGroupAddRoot")->isEnabled());
    // Showing the window applies the selection again.
    window.show();
    QVERIFY(test::Action(&window, "aBackup")->isEnabled());
    QVERIFY(test::Action(&window, "aRPDeleteAll")->isEnabled());
}

void TestCommands::rightClickOnToolBarOffersCustomize() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* toolBar = test::Child<QToolBar>(&window, "mainToolBar");
    auto* menu = test::Child<QMenu>(&window, "toolBarMenu");
    const QPoint pos(toolBar->width() / 2, 5); // beside the buttons
    // A release without a press is enough, as the menu opens on the release of the right button.
    QTest::mouseRelease(toolBar, Qt::RightButton, {}, pos);
    QTRY_VERIFY(menu->isVisible());
    // The menu opens 23 pixels below the pointer: with the click at y = 5 its top edge is 28
    // pixels below the top of the tool bar.
    QCOMPARE(menu->pos(), toolBar->mapToGlobal(pos) + QPoint(0, 23));
    menu->close();
}

void TestCommands::minimizeWithoutTrayGoesToTaskBar() {
    // The condition the test rests on: with a tray present, minimizing could take another path
    // than the task bar.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has no tray
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::Action(&window, "aMinimize")->trigger();
    QVERIFY(window.isMinimized());
    QVERIFY(window.isVisible()); // still reachable from the task bar
    QVERIFY(!test::Child<QSystemTrayIcon>(&window, "trayIcon")->isVisible());
}

void TestCommands::restoreBringsWindowBack() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    // Hiding the window and showing the tray icon by hand sets up the state of a window minimized
    // to the tray, which the command itself does not reach where no tray is available.
    window.hide();
    test::Child<QSystemTrayIcon>(&window, "trayIcon")->show();
    test::Action(&window, "aMaximize")->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(!test::Child<QSystemTrayIcon>(&window, "trayIcon")->isVisible());
    window.showMinimized();
    // Taken by position, so an entry added above it in the tray menu moves it away from index 1.
    test::Child<QMenu>(&window, "trayMenu")->actions()[1]->trigger(); // the tray menu's Restore
    QVERIFY(!window.isMinimized());
}

void TestCommands::helpWebSiteAndAbout() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    // Must be in place before the first trigger, so that the calls are recorded. They are kept in
    // order: the manual first, then the web site.
    test::TShellRecorder shell;
    test::Action(&window, "aHelp")->trigger();
    test::Action(&window, "aWebSite")->trigger();
    QCOMPARE(shell.Calls().size(), 2);
    QVERIFY(shell.Calls()[0].first.endsWith("/Vorkeep.html"));
    QCOMPARE(shell.Calls()[0].second, QString("Open"));
    QCOMPARE(shell.Calls()[1].first, QString(WebSiteAddress()));
    bool shown = false;
    // The check runs inside the callback because the trigger returns only after the box is closed.
    // `shown` stays false if the box does not appear or has another product name, so one flag
    // covers both.
    test::WhenDialogShown<TAboutBox>([&](TAboutBox* box) { shown = box->ProductName->text() == "Vorkeep"; },
                                     QDialog::Accepted);
    test::Action(&window, "aAbout")->trigger();
    QVERIFY(shown);
}

void TestCommands::aboutBoxTexts() {
    // Without version information the labels keep their placeholder texts.
    TAboutBox bare;
    QCOMPARE(bare.windowTitle(), QString("About"));
    QCOMPARE(bare.ProductName->text(), QString("ProductName"));
    QCOMPARE(bare.Version->text(), QString("Version: "));
    QCOMPARE(bare.Company->text(), QString("Company"));
    QCOMPARE(bare.Author->text(), QString("Author"));
    QCOMPARE(bare.Copyright->text(), QString("Copyright"));

    // The fields are product, version, company, mail address and author, in this order; the checks
    // below show where each one ends up in the box.
    const TVersionInfo info{"Vorkeep", "2.0.0", "ACME", "dev@example.org", "Jane Doe"};
    TAboutBox box(nullptr, &info);
    QCOMPARE(box.Version->text(), QString("Version: 2.0.0"));
    QCOMPARE(box.Company->text(), QString("Company: ACME"));
    QCOMPARE(box.Author->toolTip(), QString("dev@example.org"));
    QVERIFY(box.Copyright->text().contains("Jane Doe, ACME, "));
    test::TShellRecorder shell;
    // Called directly instead of clicking the label. The subject is put together from the product
    // name and version and is wrapped in quotes inside the address.
    box.AuthorClick();
    QCOMPARE(shell.Calls().size(), 1);
    QCOMPARE(shell.Calls()[0].first, QString("mailto:dev@example.org?subject=\"Vorkeep 2.0.0\""));
    QCOMPARE(shell.Calls()[0].second, QString("open"));
}

void TestCommands::customizeChangesToolBar() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    // Registered before the trigger, which blocks while the dialog is open. The steps in the
    // callback are the only chance to work on the dialog.
    test::WhenDialogShown<TCustomizeDialog>(
        [](TCustomizeDialog* dialog) {
            // Row 0 is removed twice: once Exit is gone, the separator behind it has moved up to
            // row 0.
            dialog->lbToolBar->setCurrentRow(0);
            dialog->btnRemove->click(); // Exit
            dialog->lbToolBar->setCurrentRow(0);
            dialog->btnRemove->click(); // the separator after it
            const QList<QListWidgetItem*> found = dialog->lbCommands->findItems("Web site", Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            dialog->lbCommands->setCurrentItem(found.first());
            // Add puts the new command behind the current row, here the last one, and leaves it
            // selected. Up then moves it one place: "aMinimize", "aWebSite" becomes "aWebSite",
            // "aMinimize", as the expected layout ends.
            dialog->lbToolBar->setCurrentRow(dialog->lbToolBar->count() - 1);
            dialog->btnAdd->click();
            dialog->btnUp->click();
            dialog->accept();
        },
        QDialog::Accepted);
    test::Action(&window, "aCustomize")->trigger();
    QCOMPARE(window.ToolBarLayout(), QStringList({"aProjectNew", "aProjectAttach", "-", "aToDoList", "-", "aBackup",
                                                  "aRPOpen", "aRPDelete", "-", "aWebSite", "aMinimize"}));
    // The second window reads its layout from the saved configuration, so the check after it
    // covers the way through the file as well.
    window.ConfigSave();
    TMainWindow& again = fixture.Open();
    QCOMPARE(again.ToolBarLayout().first(), QString("aProjectNew"));
    // Cancelling keeps the bar as it is.
    test::WhenDialogShown<TCustomizeDialog>([](TCustomizeDialog* dialog) { dialog->btnReset->click(); },
                                            QDialog::Rejected);
    test::Action(&again, "aCustomize")->trigger();
    QCOMPARE(again.ToolBarLayout().first(), QString("aProjectNew"));
}

void TestCommands::commandsWithoutDialogSaySo_data() {
    // The row name and the value are the same command name, so a failure shows which command it
    // was.
    QTest::addColumn<QString>("name");
    for (const char* name : {"aBackup", "aToDoList", "aProjectProperties", "aProjectNew", "aOptions"})
        QTest::newRow(name) << QString(name);
}

// Until a command's dialog is part of the build, the command says so and changes nothing.
void TestCommands::commandsWithoutDialogSaySo() {
    QFETCH(QString, name);
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    // Opened without any dialogs, unlike the bench, which fills in each callback.
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    test::TBoxAnswers boxes;
    test::Action(&window, qPrintable(name))->trigger();
    QCOMPARE(boxes.Single().Kind, TBoxKind::Info);
    QVERIFY(boxes.Single().Text.contains("not available"));
    // The attached project is still the only top-level node, so the new project command in
    // particular has added nothing.
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 1);
    QVERIFY(!window.State().ParametersHeld());
}

void TestCommands::backupNeedsProjectFolder() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    // The folder goes away after the archive was made from it. Attaching still works without it;
    // the backup command is what needs it.
    QVERIFY(QDir(fixture.Path("a-src")).removeRecursively());
    bool opened = false;
    TProjectDialogs dialogs;
    // The callback is set so that a missing dialog cannot be the reason for the box: the folder
    // check has to come before the dialog.
    dialogs.Backup = [&](QWidget*, TPBF&) { opened = true; };
    TMainWindow& window = fixture.Open({}, dialogs);
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    test::TBoxAnswers boxes;
    test::Action(&window, "aBackup")->trigger();
    QVERIFY(!opened);
    QCOMPARE(boxes.Single().Text, QString("The project folder not exists. Please choose the project folder in the "
                                          "project properties window."));
}

// An archive whose name lists claim 20 million names each: attaching it shows the damage in the
// error box at once, and the window goes on without it.
void TestCommands::attachingADamagedArchiveShowsTheDamage() {
    test::TMainFixture fixture;
    const QString hostile = fixture.Path("hostile.pbf");
    // The test works on a copy in its own folder and leaves the shared data file untouched.
    QVERIFY(QFile::copy(VORKEEP_TEST_DATA_DIR "/HostileNameList.pbf", hostile));
    TMainWindow& window = fixture.Open();
    test::TBoxAnswers boxes;
    // A null node is how the failed attach is reported to the caller, next to the error box.
    QVERIFY(!window.AttachProjectBackupFile(nullptr, hostile));
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    QCOMPARE(boxes.Single().Text,
             QString("The archive is damaged: the name list of restore point 0 cannot be unpacked."));
    QCOMPARE(test::ProjectTree(window)->topLevelItemCount(), 0);
}

void TestCommands::optionsAppliesInfoPanelAtOnce() {
    test::TMainFixture fixture;
    TProjectDialogs dialogs;
    // Plays a dialog that was accepted: it changes the global settings and returns true, upon
    // which the window applies and saves them.
    dialogs.Options = [](QWidget*) {
        Settings.ShowInfoPanel = false;
        return true;
    };
    TMainWindow& window = fixture.Open({}, dialogs);
    // The panel counts as visible only while the window around it is shown, so without this the
    // check after the command would prove nothing.
    window.show();
    QVERIFY(test::Child<QWidget>(&window, "infoPanel")->isVisible());
    test::Action(&window, "aOptions")->trigger();
    QVERIFY(!test::Child<QWidget>(&window, "infoPanel")->isVisible());
    // The window is still open here, so the file was written by the command and not by closing.
    QFile file(fixture.ConfigFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("ShowInfoPanel=\"False\""));
}

// Deleting the newest restore point leaves its bytes in the file: Shrink is offered while more
// than 1024 bytes lie beyond the data, and cuts them off.
void TestCommands::shrinkOfferedOnlyWithSlack() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    QVERIFY(!test::Action(&window, "aShrink")->isEnabled());
    WriteRandomFile(fixture.Path("a-src/blob.bin"), 4000);
    // The backup goes straight to the archive, past the window's commands, so ShowProjectInfo()
    // has to bring the window up to date before the action is read.
    window.State().Current()->Backup({}, "with blob", true);
    window.ShowProjectInfo();
    // The archive has grown, but its new bytes belong to a restore point. Size alone must not
    // enable Shrink.
    QVERIFY(!test::Action(&window, "aShrink")->isEnabled());
    test::PointList(window)->setCurrentIndex(test::PointList(window)->model()->index(0, 0));
    test::TBoxAnswers boxes;
    // The yes to the delete question. Without it the point would stay and no slack would arise.
    boxes.Queue(true);
    test::Action(&window, "aRPDelete")->trigger();
    QVERIFY(window.State().Current()->ArchiveSize() - window.State().Current()->DataSize() > 1024);
    QVERIFY(test::Action(&window, "aShrink")->isEnabled());
    test::Action(&window, "aShrink")->trigger();
    // The one call is the question of the delete command.
    QVERIFY(boxes.Calls().size() == 1); // no question before shrinking
    QVERIFY(!test::Action(&window, "aShrink")->isEnabled());
    QVERIFY(window.State().Current()->ArchiveSize() - window.State().Current()->DataSize() <= 1024);
    // Shrinking cuts off only the slack: the count went from 1 to 2 with the backup and back to 1
    // with the delete, and stays there.
    QCOMPARE(window.State().Current()->PointCount(), 1);
}

void TestCommands::exportHistory() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("Hist", 2);
    TMainWindow& window = fixture.Open();
    test::ProjectTree(window)->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    // An empty name acts as a cancelled file dialog. The proposed name is recorded all the same,
    // so it can be checked without writing a page.
    TFileDialog::SetNextFileName({});
    test::Action(&window, "aExportHistory")->trigger();
    QCOMPARE(TFileDialog::LastProposedName(), QString("Hist.htm"));
    QVERIFY(!QFile::exists(fixture.Path("Hist.htm")));
    TFileDialog::SetNextFileName(fixture.Path("out.htm"));
    test::Action(&window, "aExportHistory")->trigger();
    QFile page(fixture.Path("out.htm"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(html.contains("Hist project history"));
    QVERIFY(html.indexOf("Point 1") < html.indexOf("Point 0")); // newest first
    QVERIFY(html.endsWith("</body></html>"));

    // A slash in the project name does not lead the proposal into another folder.
    window.State().Current()->SetProperties({"front/back", "", window.State().Current()->ProjectFolder(), {}, {}});
    // Cancelled again, since only the proposal matters: "front/back" must become "front_back.htm",
    // with the slash replaced and not read as a folder.
    TFileDialog::SetNextFileName({});
    test::Action(&window, "aExportHistory")->trigger();
    QCOMPARE(TFileDialog::LastProposedName(), QString("front_back.htm"));
}

void TestCommands::exitSavesConfiguration() {
    test::TMainFixture fixture;
    TMainWindow& window = fixture.Open();
    window.show();
    // The new group is the mark to look for: nothing in the test saves it explicitly, so finding
    // it in the file shows that the exit did.
    window.AddGroupNode(nullptr, "at exit");
    test::Action(&window, "aExit")->trigger();
    QVERIFY(!window.isVisible());
    QFile file(fixture.ConfigFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("at exit"));
}

VK_GUI_TEST_MAIN(TestCommands)
#include "test_commands.moc"
