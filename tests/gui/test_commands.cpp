// The main window's commands: where they appear, the window-level commands, the tool bar
// layout, commands whose dialogs this build lacks, shrink and history export.
#include "app/customize.h"
#include "app/main.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/setup/About.h"
#include "dialogs/setup/settings.h"
#include "qtcommon/filedlg.h"
#include "support/program_info.h"
#include "tests/gui/gui_test_util.h"

#include <QAction>
#include <QDir>
#include <QFile>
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

// A menu's items as their captions, "-" for separators.
QStringList Items(const QList<QAction*>& actions) {
    QStringList items;
    for (QAction* action : actions)
        items.append(action->isSeparator() ? QString("-") : action->menu() ? action->menu()->title() : action->text());
    return items;
}

QMenu* MenuNamed(TfrmVKMain& window, const QString& title) {
    for (QAction* action : window.ammbMainMenu->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

void WriteRandomFile(const QString& path, int size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray data(size, '\0');
    quint32 x = 2463534242u;
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    file.write(data);
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void menusAsDesigned_data();
    void menusAsDesigned();
    void captionsAndShortcuts_data();
    void captionsAndShortcuts();
    void toolBarAndPopups();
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

void TestCommands::menusAsDesigned_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("File") << "&File" << QStringList{"&Options", "&Customize", "-", "&Minimize", "&Exit"};
    QTest::newRow("Project")
        << "&Project"
        << QStringList{"&Backup",         "-", "&New",          "&Attach",       "&Detach", "Shrink file", "-",
                       "&Export history", "-", "&ToDo list...", "&Properties..."};
    QTest::newRow("Group") << "&Group" << QStringList{"&Group add to root", "G&roup add", "Gr&oup rename",
                                                      "Group delete",       "-",          "&Move to root"};
    QTest::newRow("Restore point") << "&Restore point"
                                   << QStringList{"&Open (restore)", "-", "&Delete last", "D&elete all"};
    QTest::newRow("Help") << "&Help" << QStringList{"&Help", "&Web site", "&About"};
}

void TestCommands::menusAsDesigned() {
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    QCOMPARE(Items(window.ammbMainMenu->actions()),
             QStringList({"&File", "&Project", "&Group", "&Restore point", "&Help"}));
    QMenu* found = MenuNamed(window, menu);
    QVERIFY(found);
    QCOMPARE(Items(found->actions()), items);
}

void TestCommands::captionsAndShortcuts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortcut");
    const QList<QPair<QString, QString>> rows = {{"aOptions", "Ctrl+O"},
                                                 {"aCustomize", ""},
                                                 {"aMinimize", "Ctrl+M"},
                                                 {"aMaximize", ""},
                                                 {"aExit", "Ctrl+X"},
                                                 {"aBackup", ""},
                                                 {"aProjectNew", "Ctrl+N"},
                                                 {"aProjectAttach", "Ctrl+A"},
                                                 {"aProjectDetach", "Ctrl+D"},
                                                 {"aShrink", ""},
                                                 {"aExportHistory", "Ctrl+E"},
                                                 {"aToDoList", "Ctrl+T"},
                                                 {"aProjectProperties", "Ctrl+P"},
                                                 {"aGroupAddRoot", ""},
                                                 {"aGroupAdd", "Ctrl+G"},
                                                 {"aGroupRename", ""},
                                                 {"aGroupDelete", ""},
                                                 {"aMoveToRoot", ""},
                                                 {"aRPOpen", ""},
                                                 {"aRPDelete", ""},
                                                 {"aRPDeleteAll", ""},
                                                 {"aHelp", "Ctrl+H"},
                                                 {"aWebSite", ""},
                                                 {"aAbout", ""}};
    for (const auto& [name, shortcut] : rows)
        QTest::newRow(qPrintable(name)) << name << shortcut;
}

void TestCommands::captionsAndShortcuts() {
    QFETCH(QString, name);
    QFETCH(QString, shortcut);
    test::TMainFixture fixture;
    QAction* action = test::Action(&fixture.Open(), qPrintable(name));
    QCOMPARE(action->shortcut().toString(), shortcut);
    QVERIFY(!action->icon().isNull());
}

void TestCommands::toolBarAndPopups() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    QCOMPARE(window.ToolBarLayout(), QStringList({"aExit", "-", "aProjectNew", "aProjectAttach", "-", "aToDoList", "-",
                                                  "aBackup", "aRPOpen", "aRPDelete", "-", "aMinimize"}));
    QCOMPARE(
        Items(window.pabProjectTree->actions()),
        QStringList({"&Backup", "&ToDo list...", "&Export history", "&Properties...", "-", "&New", "&Attach", "&Detach",
                     "-", "&Group add to root", "G&roup add", "Gr&oup rename", "Group delete", "-", "&Move to root"}));
    QCOMPARE(Items(window.pabRPList->actions()), QStringList({"&Open (restore)"}));
    QCOMPARE(Items(window.pabTollBar->actions()), QStringList({"&Customize"}));
    QCOMPARE(Items(window.pabTray->actions()), QStringList({"About", "Restore", "Exit"}));
    QCOMPARE(window.pabTray->actions()[2]->shortcut().toString(), QString("Ctrl+X"));
    QCOMPARE(window.tiMain->toolTip(), QString("Vorkeep"));
    QCOMPARE(window.windowTitle(), QString("Vorkeep"));
    QCOMPARE(window.size(), QSize(700, 500));
    QCOMPARE(window.minimumSize(), QSize(640, 400));
}

void TestCommands::initialStateDisablesSelectionCommands() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 2);
    TfrmVKMain& window = fixture.Open({a}); // the parameter selects the project
    for (const char* name :
         {"aToDoList", "aBackup", "aProjectDetach", "aExportHistory", "aProjectProperties", "aShrink", "aGroupAdd",
          "aGroupRename", "aGroupDelete", "aMoveToRoot", "aRPOpen", "aRPDelete", "aRPDeleteAll"})
        QVERIFY2(!test::Action(&window, name)->isEnabled(), name);
    QVERIFY(window.aGroupAddRoot->isEnabled());
    // Showing the window applies the selection again.
    window.show();
    QVERIFY(window.aBackup->isEnabled());
    QVERIFY(window.aRPDeleteAll->isEnabled());
}

void TestCommands::rightClickOnToolBarOffersCustomize() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint pos(window.ammbMainBar->width() / 2, 5); // beside the buttons
    QTest::mouseRelease(window.ammbMainBar, Qt::RightButton, {}, pos);
    QTRY_VERIFY(window.pabTollBar->isVisible());
    QCOMPARE(window.pabTollBar->pos(), window.ammbMainBar->mapToGlobal(pos) + QPoint(0, 23));
    window.pabTollBar->close();
}

void TestCommands::minimizeWithoutTrayGoesToTaskBar() {
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has no tray
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.aMinimize->trigger();
    QVERIFY(window.isMinimized());
    QVERIFY(window.isVisible()); // still reachable from the task bar
    QVERIFY(!window.tiMain->isVisible());
}

void TestCommands::restoreBringsWindowBack() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    window.hide();
    window.tiMain->show();
    window.aMaximize->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(!window.tiMain->isVisible());
    window.showMinimized();
    window.pabTray->actions()[1]->trigger(); // the tray menu's Restore
    QVERIFY(!window.isMinimized());
}

void TestCommands::helpWebSiteAndAbout() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    test::TShellRecorder shell;
    window.aHelp->trigger();
    window.aWebSite->trigger();
    QCOMPARE(shell.Calls().size(), 2);
    QVERIFY(shell.Calls()[0].first.endsWith("/Vorkeep.html"));
    QCOMPARE(shell.Calls()[0].second, QString("Open"));
    QCOMPARE(shell.Calls()[1].first, QString(WebSiteAddress()));
    bool shown = false;
    test::WhenDialogShown<TAboutBox>([&](TAboutBox* box) { shown = box->ProductName->text() == "Vorkeep"; },
                                     QDialog::Accepted);
    window.aAbout->trigger();
    QVERIFY(shown);
}

void TestCommands::aboutBoxTexts() {
    TAboutBox bare;
    QCOMPARE(bare.windowTitle(), QString("About"));
    QCOMPARE(bare.ProductName->text(), QString("ProductName"));
    QCOMPARE(bare.Version->text(), QString("Version: "));
    QCOMPARE(bare.Company->text(), QString("Company"));
    QCOMPARE(bare.Author->text(), QString("Author"));
    QCOMPARE(bare.Copyright->text(), QString("Copyright"));

    const TVersionInfo info{"Vorkeep", "2.0.0", "ACME", "dev@example.org", "Jane Doe"};
    TAboutBox box(nullptr, &info);
    QCOMPARE(box.Version->text(), QString("Version: 2.0.0"));
    QCOMPARE(box.Company->text(), QString("Company: ACME"));
    QCOMPARE(box.Author->toolTip(), QString("dev@example.org"));
    QVERIFY(box.Copyright->text().contains("Jane Doe, ACME, "));
    test::TShellRecorder shell;
    box.AuthorClick();
    QCOMPARE(shell.Calls().size(), 1);
    QCOMPARE(shell.Calls()[0].first, QString("mailto:dev@example.org?subject=\"Vorkeep 2.0.0\""));
    QCOMPARE(shell.Calls()[0].second, QString("open"));
}

void TestCommands::customizeChangesToolBar() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    test::WhenDialogShown<TfrmVKCustomize>(
        [](TfrmVKCustomize* dialog) {
            dialog->lbToolBar->setCurrentRow(0);
            dialog->btnRemove->click(); // Exit
            dialog->lbToolBar->setCurrentRow(0);
            dialog->btnRemove->click(); // the separator after it
            const QList<QListWidgetItem*> found = dialog->lbCommands->findItems("Web site", Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            dialog->lbCommands->setCurrentItem(found.first());
            dialog->lbToolBar->setCurrentRow(dialog->lbToolBar->count() - 1);
            dialog->btnAdd->click();
            dialog->btnUp->click();
            dialog->accept();
        },
        QDialog::Accepted);
    window.aCustomize->trigger();
    QCOMPARE(window.ToolBarLayout(), QStringList({"aProjectNew", "aProjectAttach", "-", "aToDoList", "-", "aBackup",
                                                  "aRPOpen", "aRPDelete", "-", "aWebSite", "aMinimize"}));
    window.ConfigSave();
    TfrmVKMain& again = fixture.Open();
    QCOMPARE(again.ToolBarLayout().first(), QString("aProjectNew"));
    // Cancelling keeps the bar as it is.
    test::WhenDialogShown<TfrmVKCustomize>([](TfrmVKCustomize* dialog) { dialog->btnReset->click(); },
                                           QDialog::Rejected);
    again.aCustomize->trigger();
    QCOMPARE(again.ToolBarLayout().first(), QString("aProjectNew"));
}

void TestCommands::commandsWithoutDialogSaySo_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"aBackup", "aToDoList", "aProjectProperties", "aProjectNew", "aOptions"})
        QTest::newRow(name) << QString(name);
}

// Until a command's dialog is part of the build, the command says so and changes nothing.
void TestCommands::commandsWithoutDialogSaySo() {
    QFETCH(QString, name);
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    TfrmVKMain& window = fixture.Open();
    window.tvProjectTree->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    test::TBoxAnswers boxes;
    QMetaObject::invokeMethod(&window, qPrintable(name + "Execute"));
    QCOMPARE(boxes.Single().Kind, TBoxKind::Info);
    QVERIFY(boxes.Single().Text.contains("not available"));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 1);
    QVERIFY(window.FParamsAllowed);
}

void TestCommands::backupNeedsProjectFolder() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    QVERIFY(QDir(fixture.Path("a-src")).removeRecursively());
    bool opened = false;
    TProjectDialogs dialogs;
    dialogs.Backup = [&](QWidget*, TPBF&) { opened = true; };
    TfrmVKMain& window = fixture.Open({}, dialogs);
    window.tvProjectTree->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    test::TBoxAnswers boxes;
    window.aBackup->trigger();
    QVERIFY(!opened);
    QCOMPARE(boxes.Single().Text, QString("The project folder not exists. Please choose the project folder in the "
                                          "project properties window."));
}

// An archive whose name lists claim 20 million names each: attaching it shows the damage in the
// error box at once, and the window goes on without it.
void TestCommands::attachingADamagedArchiveShowsTheDamage() {
    test::TMainFixture fixture;
    const QString hostile = fixture.Path("hostile.pbf");
    QVERIFY(QFile::copy(VORKEEP_TEST_DATA_DIR "/HostileNameList.pbf", hostile));
    TfrmVKMain& window = fixture.Open();
    test::TBoxAnswers boxes;
    QVERIFY(!window.AttachProjectBackupFile(nullptr, hostile));
    QCOMPARE(boxes.Single().Kind, TBoxKind::Error);
    QCOMPARE(boxes.Single().Text,
             QString("The archive is damaged: the name list of restore point 0 cannot be unpacked."));
    QCOMPARE(window.tvProjectTree->topLevelItemCount(), 0);
}

void TestCommands::optionsAppliesInfoPanelAtOnce() {
    test::TMainFixture fixture;
    TProjectDialogs dialogs;
    dialogs.Options = [](QWidget*) {
        Settings.ShowInfoPanel = false;
        return true;
    };
    TfrmVKMain& window = fixture.Open({}, dialogs);
    window.show();
    QVERIFY(window.pnlInfo->isVisible());
    window.aOptions->trigger();
    QVERIFY(!window.pnlInfo->isVisible());
    QFile file(fixture.ConfigFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("ShowInfoPanel=\"False\""));
}

// Deleting the newest restore point leaves its bytes in the file: Shrink is offered while more
// than 1024 bytes lie beyond the data, and cuts them off.
void TestCommands::shrinkOfferedOnlyWithSlack() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("a", 1);
    TfrmVKMain& window = fixture.Open();
    window.tvProjectTree->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    QVERIFY(!window.aShrink->isEnabled());
    WriteRandomFile(fixture.Path("a-src/blob.bin"), 4000);
    window.FCurrentPBF->Backup({}, "with blob", true);
    window.ShowProjectInfo();
    QVERIFY(!window.aShrink->isEnabled());
    window.vstRestorePointList->setCurrentIndex(window.vstRestorePointList->model()->index(0, 0));
    test::TBoxAnswers boxes;
    boxes.Queue(true);
    window.aRPDelete->trigger();
    QVERIFY(window.FCurrentPBF->ArchiveSize() - window.FCurrentPBF->DataSize() > 1024);
    QVERIFY(window.aShrink->isEnabled());
    window.aShrink->trigger();
    QVERIFY(boxes.Calls().size() == 1); // no question before shrinking
    QVERIFY(!window.aShrink->isEnabled());
    QVERIFY(window.FCurrentPBF->ArchiveSize() - window.FCurrentPBF->DataSize() <= 1024);
    QCOMPARE(window.FCurrentPBF->PointCount(), 1);
}

void TestCommands::exportHistory() {
    test::TMainFixture fixture;
    const QString a = fixture.Archive("Hist", 2);
    TfrmVKMain& window = fixture.Open();
    window.tvProjectTree->SelectNode(window.AttachProjectBackupFile(nullptr, a));
    TFileDialog::SetNextFileName({});
    window.aExportHistory->trigger();
    QCOMPARE(TFileDialog::LastProposedName(), QString("Hist.htm"));
    QVERIFY(!QFile::exists(fixture.Path("Hist.htm")));
    TFileDialog::SetNextFileName(fixture.Path("out.htm"));
    window.aExportHistory->trigger();
    QFile page(fixture.Path("out.htm"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(html.contains("Hist project history"));
    QVERIFY(html.indexOf("Point 1") < html.indexOf("Point 0")); // newest first
    QVERIFY(html.endsWith("</body></html>"));

    // A slash in the project name does not lead the proposal into another folder.
    window.FCurrentPBF->SetProperties({"front/back", "", window.FCurrentPBF->ProjectFolder(), {}, {}});
    TFileDialog::SetNextFileName({});
    window.aExportHistory->trigger();
    QCOMPARE(TFileDialog::LastProposedName(), QString("front_back.htm"));
}

void TestCommands::exitSavesConfiguration() {
    test::TMainFixture fixture;
    TfrmVKMain& window = fixture.Open();
    window.show();
    window.AddGroupNode(nullptr, "at exit");
    window.aExit->trigger();
    QVERIFY(!window.isVisible());
    QFile file(fixture.ConfigFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("at exit"));
}

VK_GUI_TEST_MAIN(TestCommands)
#include "test_commands.moc"
