#include "archive/restore_run.h"

#include "archive/restore_file.h"
#include "support/daycount.h"

#include <sys/stat.h>

namespace vk {

std::string RestoreTargetFolder(const std::string& typed) {
    if (typed.empty() || typed.back() != '/')
        return typed + "/";
    return typed;
}

std::string RestoreTargetPath(const std::string& targetFolder, const std::string& storedName, bool keepPaths) {
    const std::vector<std::string> parts = SafeNameComponents(storedName);
    if (!keepPaths)
        return targetFolder + parts.back();
    std::string path = targetFolder;
    for (std::size_t i = 0; i < parts.size(); ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

namespace {

// Whether something exists at the path, and its last-write time as the listing gives it.
bool ExistingFileDate(const std::string& path, double& date) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    date = FileTimeToDayCount(st.st_mtime);
    return true;
}

} // namespace

bool RestoreCheckedFiles(TPBF& pbf, TRestoreTree& tree, const std::string& targetFolder, bool keepPaths,
                         TProgress& progress, const TRestoreRunHooks& hooks) {
    int lastChoice = ocNone;
    for (const int node : tree.CheckedFiles()) {
        if (hooks.OnFile)
            hooks.OnFile(node);
        const TEffectiveFile file = pbf.GetEffectiveFile(tree.Node(node).EffectiveIndex);
        double existing = 0;
        if (ExistingFileDate(RestoreTargetPath(targetFolder, file.Name, keepPaths), existing)) {
            const auto ask = [&](int preselected) { return hooks.Ask(file.Name, preselected); };
            switch (DecideOverwrite(lastChoice, existing, file.FileDate, ask)) {
            case TOverwriteAction::Stop:
                return false;
            case TOverwriteAction::Write:
                pbf.ExtractFile(targetFolder, file, keepPaths, &progress);
                break;
            case TOverwriteAction::Leave:
                break;
            }
        } else {
            pbf.ExtractFile(targetFolder, file, keepPaths, &progress);
        }
        progress.ProgressStep(1);
        progress.SetText(file.Name);
        tree.SetCheck(node, false);
        if (hooks.OnUnchecked)
            hooks.OnUnchecked(node);
    }
    return true;
}

} // namespace vk
