#pragma once

#include "app/project_dialogs.h"
#include "app/window_state.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QSplitter;
class QSystemTrayIcon;
class QTableView;
class QToolBar;
class QTreeWidgetItem;

namespace vk {

class THandoffServer;
class TPathLabel;
class TPBF;
class TProjectNode;
class TProjectTree;
class TRestorePointModel;
struct TConfigNode;
enum class TMainImage;

// What the program block hands to the main window.
struct TMainWindowSetup {
    QString ConfigFile;    // the configuration file to load and save
    QStringList Arguments; // the own command-line parameters, without the program name
    TProjectDialogs Dialogs = DefaultProjectDialogs();
    THandoffServer* Server = nullptr; // later starts hand their parameters over through it
};

// The main window: project tree, restore point list, info panel, commands, menus and tray.
// Widgets and commands are found by object name; the commands' names ("aBackup", ...) are saved
// in the tool bar layout and never change.
class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(const TMainWindowSetup& setup, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Opens the archive and adds its project below `parent` (the top level when null); null when
    // it is missing, read-only, damaged or already in the tree (that one is selected instead).
    TProjectNode* AttachProjectBackupFile(QTreeWidgetItem* parent, const QString& fileName);
    TProjectNode* AddGroupNode(QTreeWidgetItem* parent, const QString& name);
    TProjectNode* SelectedNode() const;
    // Shows the selected project's archive again: info panel, restore point list, commands.
    void ShowProjectInfo();
    // Writes the configuration file (a failure is shown).
    void ConfigSave();

    // The tool bar's commands in order, "-" for a separator.
    QStringList ToolBarLayout() const;
    void SetToolBarLayout(const QStringList& names);
    static QStringList DefaultToolBarLayout();

    // Hides the window to the tray; where there is no tray it goes to the task bar.
    void MinimizeToTray();

    // What is busy and what may run now.
    const TWindowState& State() const { return FState; }

public slots:
    // A later start hands over `count` parameters, which follow one by one.
    void HandoffStarted(int count);
    void HandoffParameter(const QString& parameter);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void aOptionsExecute();
    void aCustomizeExecute();
    void aMinimizeExecute();
    void aMaximizeExecute();
    void aExitExecute();
    void aBackupExecute();
    void aProjectNewExecute();
    void aProjectAttachExecute();
    void aProjectDetachExecute();
    void aShrinkExecute();
    void aExportHistoryExecute();
    void aToDoListExecute();
    void aProjectPropertiesExecute();
    void aGroupAddRootExecute();
    void aGroupAddExecute();
    void aGroupRenameExecute();
    void aGroupDeleteExecute();
    void aMoveToRootExecute();
    void aRPOpenExecute();
    void aRPDeleteExecute();
    void aRPDeleteAllExecute();
    void ForgetDeletedPoints();
    void aHelpExecute();
    void aWebSiteExecute();
    void aAboutExecute();

    void ProjectSelectionChanged();
    void FocusedPointChanged();

private:
    // Building the window.
    void CreateActions();
    QAction* NewAction(const char* name, const QString& caption, TMainImage image, const QKeySequence& shortcut,
                       void (TMainWindow::*handler)());
    void CreateMenus();
    void CreatePopups();
    void CreateTray();
    void CreateLayout();
    QWidget* CreateProjectTreePanel();
    QWidget* CreateRestorePointPanel();
    QWidget* CreateInfoPanel();
    void ConnectEvents();
    void DisableSelectionCommands();

    // The project tree.
    bool SelectProjectByFile(const QString& fileName);
    // The project whose archive is that file (compared by SameFile), if any.
    TProjectNode* FindProjectByFile(const std::string& fileName) const;
    void MoveNode(QTreeWidgetItem* target, QTreeWidgetItem* source);
    QTreeWidgetItem* NewProjectParent() const;
    void NodeDropped(QTreeWidgetItem* target);
    void OpenSelectedProject();
    void RefreshTreeSorting();

    // The restore point list and the info panel.
    void UpdateRestorePointActions();
    void ApplyInfoPanel();
    void FocusNewestPoint();
    int FocusedPointIndex() const;

    // Configuration.
    void ConfigLoad();
    void LoadTreeGroup(QTreeWidgetItem* parent, const std::vector<TConfigNode>& entries);
    void SaveTreeNode(QTreeWidgetItem* node, std::vector<TConfigNode>& out) const;
    void CaptureActionBars();
    void RestoreActionBars();

    // Parameters: the own command line and handoffs from later starts.
    void TakeCommandLine(const QStringList& arguments);
    void ProcessParams();
    void AutoBackup(TPBF& pbf);

    // The one guard of the commands on the selected project: without one they do nothing; while
    // its archive is busy they say so; a command whose dialog this build lacks says that. Else
    // `work` runs with the archive busy and parameters held back (taken up afterwards); what it
    // throws is shown. True when `work` went ahead (returned true or threw).
    bool RunProjectCommand(const std::function<bool(TPBF&)>& work, bool dialogPresent = true);
    bool DialogAvailable(bool available);
    void ShowToolBarMenu(const QPoint& pos);
    void ShowErrorText(const QString& text);

    QString FConfigFile;
    TProjectDialogs FDialogs;
    TWindowState FState;
    bool FSplittersSized = false;

    // Commands, named as their object names.
    QAction *aOptions, *aCustomize, *aMinimize, *aMaximize, *aExit;
    QAction *aBackup, *aProjectNew, *aProjectAttach, *aProjectDetach, *aShrink, *aExportHistory, *aToDoList,
        *aProjectProperties;
    QAction *aGroupAddRoot, *aGroupAdd, *aGroupRename, *aGroupDelete, *aMoveToRoot;
    QAction *aRPOpen, *aRPDelete, *aRPDeleteAll;
    QAction *aHelp, *aWebSite, *aAbout;

    QMenuBar* FMenuBar = nullptr;
    QToolBar* FToolBar = nullptr;
    TProjectTree* FProjectTree = nullptr;
    QTableView* FPointList = nullptr;
    TRestorePointModel* FPointModel = nullptr;
    // Tree | restore point list, above; project info | restore point info, below; and the two.
    QSplitter *FListsSplitter = nullptr, *FInfoSplitter = nullptr, *FListsInfoSplitter = nullptr;
    QWidget *FProjectTreePanel = nullptr, *FPointListPanel = nullptr, *FInfoPanel = nullptr;
    QWidget *FProjectInfoPanel = nullptr, *FPointInfoPanel = nullptr;
    // The info panel's lines of the selected project, hidden while none is selected.
    QWidget* FProjectInfoLines = nullptr;
    TPathLabel *FArchiveFileLabel = nullptr, *FProjectFolderLabel = nullptr;
    QLabel *FFileSizeLabel = nullptr, *FDataSizeLabel = nullptr;
    QPlainTextEdit* FPointDescription = nullptr;
    QMenu *FProjectTreeMenu = nullptr, *FPointListMenu = nullptr, *FToolBarMenu = nullptr, *FTrayMenu = nullptr;
    QSystemTrayIcon* FTrayIcon = nullptr;
};

} // namespace vk
