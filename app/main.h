#pragma once

#include "app/project_dialogs.h"

#include <QMainWindow>
#include <QStringList>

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

// What the program block hands to the main window.
struct TMainWindowSetup {
    QString ConfigFile;    // the configuration file to load and save
    QStringList Arguments; // the own command-line parameters, without the program name
    TProjectDialogs Dialogs = DefaultProjectDialogs();
    THandoffServer* Server = nullptr; // later starts hand their parameters over through it
};

// The main window: project tree, restore point list, info panel, commands, menus and tray.
class TfrmVKMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmVKMain(const TMainWindowSetup& setup, QWidget* parent = nullptr);
    ~TfrmVKMain() override;

    // Tree (project_tree side).
    TProjectNode* AttachProjectBackupFile(QTreeWidgetItem* parent, const QString& fileName);
    bool SelectProjectByFile(const QString& fileName);
    // The project whose archive is that file (compared by SameFile), if any.
    TProjectNode* FindProjectByFile(const std::string& fileName) const;
    TProjectNode* AddGroupNode(QTreeWidgetItem* parent, const QString& name);
    void CopyNodeTree(QTreeWidgetItem* target, QTreeWidgetItem* source);
    TProjectNode* SelectedNode() const;

    // Restore point list and info panel.
    void ShowProjectInfo();
    void UpdateRestorePointActions();
    void ApplyInfoPanel();

    // Configuration.
    void ConfigSave();
    void ConfigLoad();
    void CaptureActionBars();
    void RestoreActionBars();
    const QString& ConfigFile() const { return FConfigFile; }

    // Parameters: own command line and handoffs from later starts.
    void TakeCommandLine(const QStringList& arguments);
    void WMHandoffStart(int count);
    void WMHandoffParam(const QString& parameter);
    void ProcessParams();
    void AutoBackup();

    // The tool bar's commands in order, "-" for a separator.
    QStringList ToolBarLayout() const;
    void SetToolBarLayout(const QStringList& names);
    static QStringList DefaultToolBarLayout();

    // Replaces the dialogs of the project commands (tests).
    void SetProjectDialogs(const TProjectDialogs& dialogs) { FDialogs = dialogs; }

    // Fields.
    TPBF* FCurrentPBF = nullptr;
    QStringList FParams;
    int FParamsReceived = 0;
    bool FParamsAllowed = true;
    TProjectNode* FBackgroundNode = nullptr;

    // Commands.
    QAction *aOptions, *aCustomize, *aMinimize, *aMaximize, *aExit;
    QAction *aBackup, *aProjectNew, *aProjectAttach, *aProjectDetach, *aShrink, *aExportHistory, *aToDoList,
        *aProjectProperties;
    QAction *aGroupAddRoot, *aGroupAdd, *aGroupRename, *aGroupDelete, *aMoveToRoot;
    QAction *aRPOpen, *aRPDelete, *aRPDeleteAll;
    QAction *aHelp, *aWebSite, *aAbout;

    // Components.
    QMenuBar* ammbMainMenu = nullptr;
    QToolBar* ammbMainBar = nullptr;
    TProjectTree* tvProjectTree = nullptr;
    QTableView* vstRestorePointList = nullptr;
    TRestorePointModel* FRestorePoints = nullptr;
    QSplitter *Splitter2 = nullptr, *Splitter3 = nullptr, *sInfo = nullptr;
    QWidget *pnlProjectTree = nullptr, *pnlRestorePointList = nullptr, *pnlInfo = nullptr;
    QWidget *pnlProjectInfo = nullptr, *pnlRestorePointInfo = nullptr, *sbProjectInfo = nullptr;
    TPathLabel *lblFile = nullptr, *lblFolder = nullptr;
    QLabel *lblFileSize = nullptr, *lblDataSize = nullptr;
    QPlainTextEdit* mRestorePointInfo = nullptr;
    QMenu *pabProjectTree = nullptr, *pabRPList = nullptr, *pabTollBar = nullptr, *pabTray = nullptr;
    QSystemTrayIcon* tiMain = nullptr;

public slots:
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

    void tvProjectTreeChange();
    void vstRestorePointListChange();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window.
    void CreateActions();
    QAction* NewAction(const char* name, const QString& caption, int image, const QKeySequence& shortcut,
                       void (TfrmVKMain::*handler)());
    void CreateMenus();
    void CreatePopups();
    void CreateTray();
    void CreateLayout();
    QWidget* CreateProjectTreePanel();
    QWidget* CreateRestorePointPanel();
    QWidget* CreateInfoPanel();
    void ConnectEvents();
    void DisableSelectionCommands();

    // Tree helpers.
    QTreeWidgetItem* NewProjectParent() const;
    void tvProjectTreeDragDrop(QTreeWidgetItem* target);
    void tvProjectTreeDblClick();
    void vstRestorePointListEnter();
    void LoadTreeGroup(QTreeWidgetItem* parent, const std::vector<TConfigNode>& entries);
    void SaveTreeNode(QTreeWidgetItem* node, std::vector<TConfigNode>& out) const;

    // Commands.
    bool BackgroundGuard();
    bool DialogAvailable(bool available);
    void RunGuarded(const std::function<void()>& work);
    void ShowToolBarPopup(const QPoint& pos);
    void ShowErrorText(const QString& text);
    void RefreshTreeSorting();
    int FocusedPointIndex() const;

    // Marks the archive an operation works on while it lets events through.
    struct TBusyMark {
        TBusyMark(TPBF*& slot, TPBF* pbf) : FSlot(slot), FPrevious(slot) { slot = pbf; }
        ~TBusyMark() { FSlot = FPrevious; }
        TBusyMark(const TBusyMark&) = delete;
        TBusyMark& operator=(const TBusyMark&) = delete;
        TPBF*& FSlot;
        TPBF* FPrevious;
    };

    QString FConfigFile;
    TProjectDialogs FDialogs;
    TPBF* FBusyPBF = nullptr;
    bool FProcessingParams = false;
    bool FLaidOut = false;
};

} // namespace vk
