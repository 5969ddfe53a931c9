// Parameters: the own command line and those handed over by a later start.
#include "app/main.h"
#include "app/project_tree.h"
#include "archive/pbf.h"
#include "qtcommon/kmsg.h"
#include "support/ascii.h"
#include "support/kfiles.h"

#include <QDir>
#include <QFileInfo>

namespace vk {

namespace {

constexpr const char* kBackupSwitch = "/backup";

bool IsProjectFile(const QString& parameter) {
    return LowerAsciiLetters(ExtensionPart(parameter.toStdString())) == "pbf";
}

} // namespace

void TfrmVKMain::TakeCommandLine(const QStringList& arguments) {
    FParams = arguments;
    FParamsReceived = static_cast<int>(arguments.size());
    ProcessParams();
}

void TfrmVKMain::WMHandoffStart(int count) {
    FParams = QStringList();
    for (int i = 0; i < count; ++i)
        FParams.append(QString());
    FParamsReceived = 0;
    // Hidden in the tray or minimised to the task bar, the window comes back as it was.
    if (!isVisible() || isMinimized())
        aMaximizeExecute();
    raise();
    activateWindow();
}

void TfrmVKMain::WMHandoffParam(const QString& parameter) {
    if (FParamsReceived >= FParams.size())
        return;
    FParams[FParamsReceived++] = parameter;
    if (FParamsReceived == FParams.size())
        ProcessParams();
}

void TfrmVKMain::ProcessParams() {
    // A walk already running (its backup lets events through) takes later lists after its own.
    if (!FParamsAllowed || FProcessingParams)
        return;
    FProcessingParams = true;
    while (FParamsAllowed && !FParams.isEmpty() && FParamsReceived == FParams.size()) {
        const QStringList params = FParams;
        FParams.clear();
        FParamsReceived = 0;
        bool backupRequested = false;
        for (const QString& parameter : params) {
            if (parameter == kBackupSwitch) {
                backupRequested = true;
                continue;
            }
            if (!IsProjectFile(parameter))
                continue;
            AttachProjectBackupFile(nullptr, parameter);
            if (SelectProjectByFile(parameter) && backupRequested) {
                FBackgroundNode = SelectedNode();
                AutoBackup();
                FBackgroundNode = nullptr;
            }
        }
    }
    FProcessingParams = false;
}

void TfrmVKMain::AutoBackup() {
    if (!FBackgroundNode || !FBackgroundNode->IsProject())
        return;
    TPBF& pbf = *FBackgroundNode->PBF();
    if (!QFileInfo(QString::fromStdString(pbf.ProjectFolder())).isDir()) {
        ErrorBox(this, "Error!",
                 "The project folder not exists. Please choose the project folder in the project properties window.");
        return;
    }
    const TVersion version = pbf.PointCount() > 0 ? pbf.PointVersion(pbf.PointCount() - 1) : TVersion{};
    try {
        pbf.Backup(version, "Auto backup!", true);
    } catch (const std::exception& e) {
        ShowErrorText(QString::fromStdString(e.what()));
    }
    ShowProjectInfo();
}

} // namespace vk
