// Project commands that open dialogs or change the archive, and the window-level commands.
#include "app/customize.h"
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/program/about.h"
#include "dialogs/program/settings_dialog.h"
#include "qtcommon/message_box.h"
#include "support/paths.h"
#include "support/program_info.h"

#include <QAction>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSystemTrayIcon>

namespace vk {

namespace {

constexpr const char* kManualFile = "Vorkeep.html";

} // namespace

// Beside the program in a build folder or a portable copy; in the data folders once installed.
QString ManualPath() {
    // No separator is added here, so ExeFolder() has to end with one for the two parts to form a
    // path.
    const QString beside = QString::fromStdString(ExeFolder()) + kManualFile;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString("vorkeep/") + kManualFile);
    // When neither copy exists the path beside the program is returned, so the caller gets a full
    // file name and not an empty string.
    return installed.isEmpty() ? beside : installed;
}

// Commands pass bool(FDialogs.X), which is false when no function was set for that dialog. The
// argument is handed back so that a caller can tell the user and leave in a single test.
bool TMainWindow::DialogAvailable(bool available) {
    if (!available)
        InfoBox(this, "Vorkeep", "This command is not available in this version of Vorkeep.");
    return available;
}

void TMainWindow::ShowErrorText(const QString& text) {
    ErrorBox(this, "Error!", text);
}

// Common frame for commands on the current project. The result is false if there is no project, it
// is busy, its dialog is missing or the work itself declined. After an exception the result is
// still true, because wentAhead keeps its starting value. Callers therefore refresh the display
// after a command that failed halfway, when the archive may already have changed.
bool TMainWindow::RunProjectCommand(const std::function<bool(TPBF&)>& work, bool dialogPresent) {
    TPBF* pbf = FState.Current();
    if (!pbf)
        return false;
    if (FState.IsBusy(pbf)) {
        WarningBox(this, "Warning!",
                   "This project is currently running background. \r\nYou cann't do anithing with it until job ends!");
        return false;
    }
    if (!DialogAvailable(dialogPresent))
        return false;
    bool wentAhead = true;
    {
        // The inner block ends this scope before ProcessParams() runs, which first asks FState
        // whether parameters may be taken.
        TWindowState::TCommandScope command(FState, pbf);
        try {
            wentAhead = work(*pbf);
        } catch (const std::exception& e) {
            ShowErrorText(QString::fromStdString(e.what()));
        }
    }
    // Parameters handed over by a later start while the command was open are picked up here, also
    // after a declined or failed command.
    ProcessParams();
    return wentAhead;
}

void TMainWindow::aBackupExecute() {
    const bool opened = RunProjectCommand(
        [this](TPBF& pbf) {
            if (!QFileInfo(QString::fromStdString(pbf.ProjectFolder())).isDir()) {
                ErrorBox(this, "Error!",
                         "The project folder not exists. Please choose the project folder in the project properties "
                         "window.");
                return false;
            }
            // The dialog reports nothing back, so the project info is refreshed even if the user
            // made no backup in it.
            FDialogs.Backup(this, pbf);
            return true;
        },
        bool(FDialogs.Backup));
    if (!opened)
        return;
    raise();
    ShowProjectInfo();
}

void TMainWindow::aToDoListExecute() {
    RunProjectCommand(
        [this](TPBF& pbf) {
            FDialogs.ToDoList(this, pbf);
            return true;
        },
        bool(FDialogs.ToDoList));
}

void TMainWindow::aProjectPropertiesExecute() {
    // Here the dialog's own result decides about the refresh: false leaves the display as it is.
    if (RunProjectCommand([this](TPBF& pbf) { return FDialogs.Properties(this, pbf); }, bool(FDialogs.Properties)))
        ShowProjectInfo();
}

void TMainWindow::aShrinkExecute() {
    const bool ran = RunProjectCommand([](TPBF& pbf) {
        pbf.Shrink();
        return true;
    });
    if (ran)
        ShowProjectInfo();
}

void TMainWindow::aOptionsExecute() {
    if (!DialogAvailable(bool(FDialogs.Options)))
        return;
    if (!FDialogs.Options(this))
        return;
    // ConfigSave() writes the global Settings, so it has to follow the dialog.
    ConfigSave();
    ApplyInfoPanel();
}

void TMainWindow::aMinimizeExecute() {
    MinimizeToTray();
}

void TMainWindow::MinimizeToTray() {
    // Without a tray the window could not come back from hiding: it goes to the task bar then.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    FTrayIcon->show();
}

// Also called by HandoffStarted(). A minimised window needs showNormal(), since show() alone would
// leave it minimised. One hidden in the tray gets show(), which keeps a maximised state that
// showNormal() would drop.
void TMainWindow::aMaximizeExecute() {
    FTrayIcon->hide();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Closing writes the configuration (once: a failure shows one box).
void TMainWindow::aExitExecute() {
    // closeEvent() does the saving and quitting, so nothing is saved here as well.
    close();
}

void TMainWindow::aHelpExecute() {
    ShellOpen(ManualPath(), "Open");
}

void TMainWindow::aWebSiteExecute() {
    ShellOpen(WebSiteAddress(), "Open");
}

void TMainWindow::aAboutExecute() {
    const TVersionInfo info = ProgramVersionInfo();
    TAboutBox box(this, &info);
    box.exec();
}

void TMainWindow::aCustomizeExecute() {
    QList<QAction*> commands;
    // Only actions with an object name are offered, as the layout is stored by name and
    // RestoreActionBars() looks the actions up by it.
    for (QAction* action : actions())
        if (!action->objectName().isEmpty())
            commands.append(action);
    TCustomizeDialog dialog(commands, ToolBarLayout(), DefaultToolBarLayout(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetToolBarLayout(dialog.Layout());
    // This updates Settings only; the layout reaches the file with the next ConfigSave().
    CaptureActionBars();
}

} // namespace vk
