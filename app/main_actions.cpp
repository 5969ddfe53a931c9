// The main window's commands and where they appear: menu bar, tool bar, popups and tray.
#include "app/main.h"
#include "app/project_tree.h"
#include "qtcommon/images.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace vk {

QAction* TfrmVKMain::NewAction(const char* name, const QString& caption, int image, const QKeySequence& shortcut,
                               void (TfrmVKMain::*handler)()) {
    auto* action = new QAction(MainImage(image), caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    QString tip = caption;
    tip.remove('&');
    action->setToolTip(tip);
    action->setStatusTip(tip);
    action->setIconVisibleInMenu(true);
    connect(action, &QAction::triggered, this, handler);
    addAction(action); // shortcuts work while the menus are customised away
    return action;
}

void TfrmVKMain::CreateActions() {
    aOptions = NewAction("aOptions", "&Options", imgTools, QKeySequence("Ctrl+O"), &TfrmVKMain::aOptionsExecute);
    aCustomize = NewAction("aCustomize", "&Customize", imgPencils, {}, &TfrmVKMain::aCustomizeExecute);
    aMinimize =
        NewAction("aMinimize", "&Minimize", imgArrowDown, QKeySequence("Ctrl+M"), &TfrmVKMain::aMinimizeExecute);
    aMaximize = NewAction("aMaximize", "Restore", imgArrowUp, {}, &TfrmVKMain::aMaximizeExecute);
    aExit = NewAction("aExit", "&Exit", imgPower, QKeySequence("Ctrl+X"), &TfrmVKMain::aExitExecute);

    aBackup = NewAction("aBackup", "&Backup", imgPlay, {}, &TfrmVKMain::aBackupExecute);
    aProjectNew =
        NewAction("aProjectNew", "&New", imgBlankPage, QKeySequence("Ctrl+N"), &TfrmVKMain::aProjectNewExecute);
    aProjectAttach = NewAction("aProjectAttach", "&Attach", imgDriveConnected, QKeySequence("Ctrl+A"),
                               &TfrmVKMain::aProjectAttachExecute);
    aProjectDetach = NewAction("aProjectDetach", "&Detach", imgDriveCross, QKeySequence("Ctrl+D"),
                               &TfrmVKMain::aProjectDetachExecute);
    aShrink = NewAction("aShrink", "Shrink file", imgScissors, {}, &TfrmVKMain::aShrinkExecute);
    aExportHistory = NewAction("aExportHistory", "&Export history", imgScroll, QKeySequence("Ctrl+E"),
                               &TfrmVKMain::aExportHistoryExecute);
    aToDoList = NewAction("aToDoList", "&ToDo list...", imgClipboardTick, QKeySequence("Ctrl+T"),
                          &TfrmVKMain::aToDoListExecute);
    aProjectProperties = NewAction("aProjectProperties", "&Properties...", imgList, QKeySequence("Ctrl+P"),
                                   &TfrmVKMain::aProjectPropertiesExecute);

    aGroupAddRoot =
        NewAction("aGroupAddRoot", "&Group add to root", imgGreenPlus, {}, &TfrmVKMain::aGroupAddRootExecute);
    aGroupAdd =
        NewAction("aGroupAdd", "G&roup add", imgGreenPlus, QKeySequence("Ctrl+G"), &TfrmVKMain::aGroupAddExecute);
    aGroupRename = NewAction("aGroupRename", "Gr&oup rename", imgRename, {}, &TfrmVKMain::aGroupRenameExecute);
    aGroupDelete = NewAction("aGroupDelete", "Group delete", imgRedCross, {}, &TfrmVKMain::aGroupDeleteExecute);
    aMoveToRoot = NewAction("aMoveToRoot", "&Move to root", imgArrowUpLeft, {}, &TfrmVKMain::aMoveToRootExecute);

    aRPOpen = NewAction("aRPOpen", "&Open (restore)", imgRedTick, {}, &TfrmVKMain::aRPOpenExecute);
    aRPDelete = NewAction("aRPDelete", "&Delete last", imgRedCross, {}, &TfrmVKMain::aRPDeleteExecute);
    aRPDeleteAll = NewAction("aRPDeleteAll", "D&elete all", imgHazard, {}, &TfrmVKMain::aRPDeleteAllExecute);

    aHelp = NewAction("aHelp", "&Help", imgHelpPage, QKeySequence("Ctrl+H"), &TfrmVKMain::aHelpExecute);
    aWebSite = NewAction("aWebSite", "&Web site", imgGlobe, {}, &TfrmVKMain::aWebSiteExecute);
    aAbout = NewAction("aAbout", "&About", imgHelpCircle, {}, &TfrmVKMain::aAboutExecute);
}

void TfrmVKMain::CreateMenus() {
    ammbMainMenu = new QMenuBar(this);
    ammbMainMenu->setObjectName("ammbMainMenu");
    setMenuBar(ammbMainMenu);

    QMenu* file = ammbMainMenu->addMenu("&File");
    file->addActions({aOptions, aCustomize});
    file->addSeparator();
    file->addActions({aMinimize, aExit});

    QMenu* project = ammbMainMenu->addMenu("&Project");
    project->addAction(aBackup);
    project->addSeparator();
    project->addActions({aProjectNew, aProjectAttach, aProjectDetach, aShrink});
    project->addSeparator();
    project->addAction(aExportHistory);
    project->addSeparator();
    project->addActions({aToDoList, aProjectProperties});

    QMenu* group = ammbMainMenu->addMenu("&Group");
    group->addActions({aGroupAddRoot, aGroupAdd, aGroupRename, aGroupDelete});
    group->addSeparator();
    group->addAction(aMoveToRoot);

    QMenu* point = ammbMainMenu->addMenu("&Restore point");
    point->addAction(aRPOpen);
    point->addSeparator();
    point->addActions({aRPDelete, aRPDeleteAll});

    QMenu* help = ammbMainMenu->addMenu("&Help");
    help->addActions({aHelp, aWebSite, aAbout});

    ammbMainBar = new QToolBar("Tool bar", this);
    ammbMainBar->setObjectName("ammbMainBar");
    ammbMainBar->setMovable(false);
    ammbMainBar->setFloatable(false);
    ammbMainBar->setIconSize(QSize(16, 16));
    ammbMainBar->setToolButtonStyle(Qt::ToolButtonIconOnly); // hints name the commands
    ammbMainBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ammbMainBar->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, ammbMainBar);
    SetToolBarLayout(DefaultToolBarLayout());
}

void TfrmVKMain::CreatePopups() {
    pabProjectTree = new QMenu(this);
    pabProjectTree->setObjectName("pabProjectTree");
    pabProjectTree->addActions({aBackup, aToDoList, aExportHistory, aProjectProperties});
    pabProjectTree->addSeparator();
    pabProjectTree->addActions({aProjectNew, aProjectAttach, aProjectDetach});
    pabProjectTree->addSeparator();
    pabProjectTree->addActions({aGroupAddRoot, aGroupAdd, aGroupRename, aGroupDelete});
    pabProjectTree->addSeparator();
    pabProjectTree->addAction(aMoveToRoot);

    pabRPList = new QMenu(this);
    pabRPList->setObjectName("pabRPList");
    pabRPList->addAction(aRPOpen);

    pabTollBar = new QMenu(this);
    pabTollBar->setObjectName("pabTollBar");
    pabTollBar->addAction(aCustomize);
}

void TfrmVKMain::CreateTray() {
    pabTray = new QMenu(this);
    pabTray->setObjectName("pabTray");
    QAction* about = pabTray->addAction(MainImage(imgHelpCircle), "About");
    connect(about, &QAction::triggered, this, &TfrmVKMain::aAboutExecute);
    QAction* restore = pabTray->addAction(MainImage(imgArrowUp), "Restore");
    connect(restore, &QAction::triggered, this, &TfrmVKMain::aMaximizeExecute);
    QAction* exitAction = pabTray->addAction(MainImage(imgPower), "Exit");
    exitAction->setShortcut(QKeySequence("Ctrl+X"));
    exitAction->setShortcutContext(Qt::WidgetShortcut); // shown only; the window's Exit owns the key
    connect(exitAction, &QAction::triggered, this, &TfrmVKMain::aExitExecute);

    tiMain = new QSystemTrayIcon(ApplicationIcon(), this);
    tiMain->setObjectName("tiMain");
    tiMain->setToolTip("Vorkeep");
    tiMain->setContextMenu(pabTray);
    connect(tiMain, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            aMaximizeExecute();
    });
}

QStringList TfrmVKMain::DefaultToolBarLayout() {
    return {"aExit", "-",       "aProjectNew", "aProjectAttach", "-", "aToDoList",
            "-",     "aBackup", "aRPOpen",     "aRPDelete",      "-", "aMinimize"};
}

QStringList TfrmVKMain::ToolBarLayout() const {
    QStringList names;
    for (QAction* action : ammbMainBar->actions())
        names.append(action->isSeparator() ? QString("-") : action->objectName());
    return names;
}

void TfrmVKMain::SetToolBarLayout(const QStringList& names) {
    ammbMainBar->clear();
    for (const QString& name : names) {
        if (name == "-") {
            ammbMainBar->addSeparator();
        } else if (auto* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly)) {
            ammbMainBar->addAction(action);
        }
    }
}

void TfrmVKMain::ShowToolBarPopup(const QPoint& pos) {
    // Below the pointer, so the menu does not cover the button just clicked.
    pabTollBar->popup(ammbMainBar->mapToGlobal(pos) + QPoint(0, 23));
}

} // namespace vk
