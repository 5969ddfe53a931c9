// The main window's commands and where they appear: menu bar, tool bar, popups and tray.
#include "app/main_window.h"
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

// Creates a command owned by the window. Its object name is also its key in tool bar layouts:
// ToolBarLayout writes it and SetToolBarLayout looks it up among the window's direct children, so
// it must be unique and the parent must stay the window. An empty shortcut leaves the command
// without a key.
QAction* TMainWindow::NewAction(const char* name, const QString& caption, TMainImage image,
                                const QKeySequence& shortcut, void (TMainWindow::*handler)()) {
    auto* action = new QAction(MainImage(image), caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    QString tip = caption;
    tip.remove('&');
    action->setToolTip(tip);
    action->setStatusTip(tip);
    // Set for each action, so the icons show even where the platform's default leaves them out of
    // menus.
    action->setIconVisibleInMenu(true);
    connect(action, &QAction::triggered, this, handler);
    addAction(action); // shortcuts work while the menus are customised away
    return action;
}

// Must run before CreateMenus and CreatePopups, which place these actions. One action serves menu
// bar, popup and tool bar alike, so enabling or disabling it changes all of them together.
void TMainWindow::CreateActions() {
    aOptions =
        NewAction("aOptions", "&Options", TMainImage::Tools, QKeySequence("Ctrl+O"), &TMainWindow::aOptionsExecute);
    aCustomize = NewAction("aCustomize", "&Customize", TMainImage::Pencils, {}, &TMainWindow::aCustomizeExecute);
    aMinimize = NewAction("aMinimize", "&Minimize", TMainImage::ArrowDown, QKeySequence("Ctrl+M"),
                          &TMainWindow::aMinimizeExecute);
    // None of the menus here nor the default tool bar holds this action; the tray's own Restore
    // entry calls the same slot.
    aMaximize = NewAction("aMaximize", "Restore", TMainImage::ArrowUp, {}, &TMainWindow::aMaximizeExecute);
    aExit = NewAction("aExit", "&Exit", TMainImage::Power, QKeySequence("Ctrl+X"), &TMainWindow::aExitExecute);

    aBackup = NewAction("aBackup", "&Backup", TMainImage::Play, {}, &TMainWindow::aBackupExecute);
    aProjectNew = NewAction("aProjectNew", "&New", TMainImage::BlankPage, QKeySequence("Ctrl+N"),
                            &TMainWindow::aProjectNewExecute);
    aProjectAttach = NewAction("aProjectAttach", "&Attach", TMainImage::DriveConnected, QKeySequence("Ctrl+A"),
                               &TMainWindow::aProjectAttachExecute);
    aProjectDetach = NewAction("aProjectDetach", "&Detach", TMainImage::DriveCross, QKeySequence("Ctrl+D"),
                               &TMainWindow::aProjectDetachExecute);
    aShrink = NewAction("aShrink", "Shrink file", TMainImage::Scissors, {}, &TMainWindow::aShrinkExecute);
    aExportHistory = NewAction("aExportHistory", "&Export history", TMainImage::Scroll, QKeySequence("Ctrl+E"),
                               &TMainWindow::aExportHistoryExecute);
    aToDoList = NewAction("aToDoList", "&ToDo list...", TMainImage::ClipboardTick, QKeySequence("Ctrl+T"),
                          &TMainWindow::aToDoListExecute);
    aProjectProperties = NewAction("aProjectProperties", "&Properties...", TMainImage::List, QKeySequence("Ctrl+P"),
                                   &TMainWindow::aProjectPropertiesExecute);

    aGroupAddRoot =
        NewAction("aGroupAddRoot", "&Group add to root", TMainImage::GreenPlus, {}, &TMainWindow::aGroupAddRootExecute);
    // The mark moves along the word "Group" so that the commands sharing a menu differ in their
    // access key: G, r and o.
    aGroupAdd = NewAction("aGroupAdd", "G&roup add", TMainImage::GreenPlus, QKeySequence("Ctrl+G"),
                          &TMainWindow::aGroupAddExecute);
    aGroupRename =
        NewAction("aGroupRename", "Gr&oup rename", TMainImage::Rename, {}, &TMainWindow::aGroupRenameExecute);
    aGroupDelete =
        NewAction("aGroupDelete", "Group delete", TMainImage::RedCross, {}, &TMainWindow::aGroupDeleteExecute);
    aMoveToRoot =
        NewAction("aMoveToRoot", "&Move to root", TMainImage::ArrowUpLeft, {}, &TMainWindow::aMoveToRootExecute);

    aRPOpen = NewAction("aRPOpen", "&Open (restore)", TMainImage::RedTick, {}, &TMainWindow::aRPOpenExecute);
    aRPDelete = NewAction("aRPDelete", "&Delete last", TMainImage::RedCross, {}, &TMainWindow::aRPDeleteExecute);
    // The mark sits on the "e" because "Delete last" in the same menu already takes "D".
    aRPDeleteAll = NewAction("aRPDeleteAll", "D&elete all", TMainImage::Hazard, {}, &TMainWindow::aRPDeleteAllExecute);

    aHelp = NewAction("aHelp", "&Help", TMainImage::HelpPage, QKeySequence("Ctrl+H"), &TMainWindow::aHelpExecute);
    aWebSite = NewAction("aWebSite", "&Web site", TMainImage::Globe, {}, &TMainWindow::aWebSiteExecute);
    aAbout = NewAction("aAbout", "&About", TMainImage::HelpCircle, {}, &TMainWindow::aAboutExecute);
}

void TMainWindow::CreateMenus() {
    FMenuBar = new QMenuBar(this);
    FMenuBar->setObjectName("mainMenu");
    setMenuBar(FMenuBar);

    QMenu* file = FMenuBar->addMenu("&File");
    file->addActions({aOptions, aCustomize});
    file->addSeparator();
    file->addActions({aMinimize, aExit});

    QMenu* project = FMenuBar->addMenu("&Project");
    project->addAction(aBackup);
    project->addSeparator();
    project->addActions({aProjectNew, aProjectAttach, aProjectDetach, aShrink});
    project->addSeparator();
    project->addAction(aExportHistory);
    project->addSeparator();
    project->addActions({aToDoList, aProjectProperties});

    QMenu* group = FMenuBar->addMenu("&Group");
    group->addActions({aGroupAddRoot, aGroupAdd, aGroupRename, aGroupDelete});
    group->addSeparator();
    group->addAction(aMoveToRoot);

    QMenu* point = FMenuBar->addMenu("&Restore point");
    point->addAction(aRPOpen);
    point->addSeparator();
    point->addActions({aRPDelete, aRPDeleteAll});

    QMenu* help = FMenuBar->addMenu("&Help");
    help->addActions({aHelp, aWebSite, aAbout});

    FToolBar = new QToolBar("Tool bar", this);
    FToolBar->setObjectName("mainToolBar");
    FToolBar->setMovable(false);
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly); // hints name the commands
    // Keeps QMainWindow's own menu for showing and hiding tool bars from opening here. Unlike
    // NoContextMenu, this policy does not pass the request to the parent, and the right button
    // still reaches the bar as ordinary mouse events.
    FToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Lets the window see the bar's events before the bar does.
    FToolBar->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, FToolBar);
    // Comes last, as it needs both the bar and the actions from CreateActions.
    SetToolBarLayout(DefaultToolBarLayout());
}

// The menus belong to the window but only refer to the actions, so the same ones can sit in
// several menus.
void TMainWindow::CreatePopups() {
    FProjectTreeMenu = new QMenu(this);
    FProjectTreeMenu->setObjectName("projectTreeMenu");
    FProjectTreeMenu->addActions({aBackup, aToDoList, aExportHistory, aProjectProperties});
    FProjectTreeMenu->addSeparator();
    FProjectTreeMenu->addActions({aProjectNew, aProjectAttach, aProjectDetach});
    FProjectTreeMenu->addSeparator();
    FProjectTreeMenu->addActions({aGroupAddRoot, aGroupAdd, aGroupRename, aGroupDelete});
    FProjectTreeMenu->addSeparator();
    FProjectTreeMenu->addAction(aMoveToRoot);

    // Deleting is not offered in this popup: both delete commands are in the Restore point menu,
    // and aRPDelete is on the default tool bar too.
    FPointListMenu = new QMenu(this);
    FPointListMenu->setObjectName("restorePointListMenu");
    FPointListMenu->addAction(aRPOpen);

    FToolBarMenu = new QMenu(this);
    FToolBarMenu->setObjectName("toolBarMenu");
    FToolBarMenu->addAction(aCustomize);
}

// The tray entries are separate actions owned by the tray menu and tied to the same slots, so
// disabling a window command does not grey out its entry here. As children of the menu they are
// also out of reach of SetToolBarLayout.
void TMainWindow::CreateTray() {
    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName("trayMenu");
    QAction* about = FTrayMenu->addAction(MainImage(TMainImage::HelpCircle), "About");
    connect(about, &QAction::triggered, this, &TMainWindow::aAboutExecute);
    QAction* restore = FTrayMenu->addAction(MainImage(TMainImage::ArrowUp), "Restore");
    connect(restore, &QAction::triggered, this, &TMainWindow::aMaximizeExecute);
    QAction* exitAction = FTrayMenu->addAction(MainImage(TMainImage::Power), "Exit");
    exitAction->setShortcut(QKeySequence("Ctrl+X"));
    // Two window-wide actions on Ctrl+X would be ambiguous to Qt, and neither would fire.
    exitAction->setShortcutContext(Qt::WidgetShortcut); // shown only; the window's Exit owns the key
    connect(exitAction, &QAction::triggered, this, &TMainWindow::aExitExecute);

    // A QSystemTrayIcon stays invisible until it is shown, so creating it puts nothing in the tray
    // yet.
    FTrayIcon = new QSystemTrayIcon(ApplicationIcon(), this);
    FTrayIcon->setObjectName("trayIcon");
    FTrayIcon->setToolTip("Vorkeep");
    FTrayIcon->setContextMenu(FTrayMenu);
    connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Some platforms report a double click as Trigger followed by DoubleClick, so
        // aMaximizeExecute must bear being called twice in a row. The right button needs no case,
        // as Qt opens the context menu itself.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            aMaximizeExecute();
    });
}

// Each name must match an object name given in CreateActions; a misspelt one would simply be
// missing from the bar.
QStringList TMainWindow::DefaultToolBarLayout() {
    return {"aExit", "-",       "aProjectNew", "aProjectAttach", "-", "aToDoList",
            "-",     "aBackup", "aRPOpen",     "aRPDelete",      "-", "aMinimize"};
}

// Reads the layout back from the bar itself, so a name that SetToolBarLayout skipped does not
// appear. A bar with Exit, a separator and Backup gives "aExit", "-", "aBackup".
QStringList TMainWindow::ToolBarLayout() const {
    QStringList names;
    for (QAction* action : FToolBar->actions())
        names.append(action->isSeparator() ? QString("-") : action->objectName());
    return names;
}

void TMainWindow::SetToolBarLayout(const QStringList& names) {
    // Takes the commands off the bar without deleting them, since the window owns them; they can
    // be added again straight away.
    FToolBar->clear();
    for (const QString& name : names) {
        if (name == "-") {
            FToolBar->addSeparator();
        } else if (auto* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly)) {
            // Adding an action that is already on the bar moves it to the end, so "aExit",
            // "aBackup", "aExit" leaves Backup followed by Exit.
            FToolBar->addAction(action);
        }
    }
}

// The position is in the tool bar's own coordinates and is mapped to the screen, then moved down
// 23 pixels: a click at screen height 40 opens the menu at 63. popup() returns at once, without
// waiting for a choice.
void TMainWindow::ShowToolBarMenu(const QPoint& pos) {
    // Below the pointer, so the menu does not cover the button just clicked.
    FToolBarMenu->popup(FToolBar->mapToGlobal(pos) + QPoint(0, 23));
}

} // namespace vk
