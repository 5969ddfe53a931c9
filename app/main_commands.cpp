// Project commands that open dialogs or change the archive, and the window-level commands.
#include "app/customize.h"
#include "app/main.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "dialogs/setup/About.h"
#include "dialogs/setup/settings.h"
#include "qtcommon/kmsg.h"
#include "support/kfiles.h"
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
    const QString beside = QString::fromStdString(ExeFolder()) + kManualFile;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString("vorkeep/") + kManualFile);
    return installed.isEmpty() ? beside : installed;
}

bool TfrmVKMain::BackgroundGuard() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->IsProject() || (node != FBackgroundNode && node->PBF() != FBusyPBF))
        return false;
    WarningBox(this, "Warning!",
               "This project is currently running background. \r\nYou cann't do anithing with it until job ends!");
    return true;
}

bool TfrmVKMain::DialogAvailable(bool available) {
    if (!available)
        InfoBox(this, "Vorkeep", "This command is not available in this version of Vorkeep.");
    return available;
}

void TfrmVKMain::ShowErrorText(const QString& text) {
    ErrorBox(this, "Error!", text);
}

void TfrmVKMain::RunGuarded(const std::function<void()>& work) {
    FParamsAllowed = false;
    try {
        work();
    } catch (const std::exception& e) {
        ShowErrorText(QString::fromStdString(e.what()));
    }
    FParamsAllowed = true;
    ProcessParams();
}

void TfrmVKMain::aBackupExecute() {
    if (!FCurrentPBF || BackgroundGuard())
        return;
    TPBF& pbf = *FCurrentPBF;
    if (!QFileInfo(QString::fromStdString(pbf.ProjectFolder())).isDir()) {
        ErrorBox(this, "Error!",
                 "The project folder not exists. Please choose the project folder in the project properties window.");
        return;
    }
    if (!DialogAvailable(bool(FDialogs.Backup)))
        return;
    RunGuarded([&] {
        TBusyMark busy(FBusyPBF, &pbf);
        FDialogs.Backup(this, pbf);
    });
    raise();
    ShowProjectInfo();
}

void TfrmVKMain::aToDoListExecute() {
    if (!FCurrentPBF || BackgroundGuard() || !DialogAvailable(bool(FDialogs.ToDoList)))
        return;
    TPBF& pbf = *FCurrentPBF;
    RunGuarded([&] {
        TBusyMark busy(FBusyPBF, &pbf);
        FDialogs.ToDoList(this, pbf);
    });
}

void TfrmVKMain::aProjectPropertiesExecute() {
    if (!FCurrentPBF || BackgroundGuard() || !DialogAvailable(bool(FDialogs.Properties)))
        return;
    TPBF& pbf = *FCurrentPBF;
    bool ok = false;
    RunGuarded([&] {
        TBusyMark busy(FBusyPBF, &pbf);
        ok = FDialogs.Properties(this, pbf);
    });
    if (ok)
        ShowProjectInfo();
}

void TfrmVKMain::aShrinkExecute() {
    if (!FCurrentPBF || BackgroundGuard())
        return;
    TPBF& pbf = *FCurrentPBF;
    RunGuarded([&] {
        TBusyMark busy(FBusyPBF, &pbf);
        pbf.Shrink();
    });
    ShowProjectInfo();
}

void TfrmVKMain::aOptionsExecute() {
    if (!DialogAvailable(bool(FDialogs.Options)))
        return;
    if (!FDialogs.Options(this))
        return;
    ConfigSave();
    ApplyInfoPanel();
}

void TfrmVKMain::aMinimizeExecute() {
    // Without a tray the window could not come back from hiding: it goes to the task bar then.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    tiMain->show();
}

void TfrmVKMain::aMaximizeExecute() {
    tiMain->hide();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// Closing writes the configuration (once: a failure shows one box).
void TfrmVKMain::aExitExecute() {
    close();
}

void TfrmVKMain::aHelpExecute() {
    ShellOpen(ManualPath(), "Open");
}

void TfrmVKMain::aWebSiteExecute() {
    ShellOpen(WebSiteAddress(), "Open");
}

void TfrmVKMain::aAboutExecute() {
    const TVersionInfo info = ProgramVersionInfo();
    TAboutBox box(this, &info);
    box.exec();
}

void TfrmVKMain::aCustomizeExecute() {
    QList<QAction*> commands;
    for (QAction* action : actions())
        if (!action->objectName().isEmpty())
            commands.append(action);
    TfrmVKCustomize dialog(commands, ToolBarLayout(), DefaultToolBarLayout(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetToolBarLayout(dialog.Layout());
    CaptureActionBars();
}

} // namespace vk
