// Parameters: the own command line and those handed over by a later start.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "qtcommon/message_box.h"
#include "support/ascii.h"
#include "support/paths.h"

#include <QDir>
#include <QFileInfo>

namespace vk {

namespace {

constexpr const char* kBackupSwitch = "/backup";

// The extension is compared in lower case, so "Work.PBF" is accepted like "work.pbf".
bool IsProjectFile(const QString& parameter) {
    return LowerAsciiLetters(ExtensionPart(parameter.toStdString())) == "pbf";
}

} // namespace

void TMainWindow::TakeCommandLine(const QStringList& arguments) {
    FState.SetParameters(arguments);
    ProcessParams();
}

// Called before the parameters themselves: count tells FState how many to expect through
// HandoffParameter().
void TMainWindow::HandoffStarted(int count) {
    FState.ExpectParameters(count);
    // Hidden in the tray or minimised to the task bar, the window comes back as it was.
    if (!isVisible() || isMinimized())
        aMaximizeExecute();
    raise();
    activateWindow();
}

void TMainWindow::HandoffParameter(const QString& parameter) {
    if (FState.AddParameter(parameter))
        ProcessParams();
}

// Handles the waiting sets of parameters in order. The switch acts only on files after it in the
// same set: "a.pbf /backup b.pbf" attaches both but backs up only b.pbf. Parameters that are
// neither the switch nor a .pbf file are skipped.
void TMainWindow::ProcessParams() {
    if (!FState.MayTakeParameters())
        return;
    // A box shown by AutoBackup() runs an event loop in which more parameters can arrive and call
    // this method again. The scope tells FState that a round is under way, and the loop then finds
    // the new set.
    TWindowState::TTakingScope taking(FState);
    while (FState.ParametersReady()) {
        const QStringList params = FState.TakeParameters();
        bool backupRequested = false;
        for (const QString& parameter : params) {
            if (parameter == kBackupSwitch) {
                backupRequested = true;
                continue;
            }
            if (!IsProjectFile(parameter))
                continue;
            // The result is not used, because null also means that the project was already in the
            // tree. The selection below finds it in both cases.
            AttachProjectBackupFile(nullptr, parameter);
            if (SelectProjectByFile(parameter) && backupRequested)
                AutoBackup(*SelectedNode()->PBF());
        }
    }
}

void TMainWindow::AutoBackup(TPBF& pbf) {
    TWindowState::TBackgroundScope background(FState, &pbf);
    if (!QFileInfo(QString::fromStdString(pbf.ProjectFolder())).isDir()) {
        ErrorBox(this, "Error!",
                 "The project folder not exists. Please choose the project folder in the project properties window.");
        return;
    }
    // The automatic backup reuses the version of the last point: with 3 points that is index 2. An
    // archive without points gets a default TVersion.
    const TVersion version = pbf.PointCount() > 0 ? pbf.PointVersion(pbf.PointCount() - 1) : TVersion{};
    try {
        pbf.Backup(version, "Auto backup!", true);
    } catch (const std::exception& e) {
        ShowErrorText(QString::fromStdString(e.what()));
    }
    // Runs after a failed backup too, so the display shows what the archive now holds.
    ShowProjectInfo();
}

} // namespace vk
