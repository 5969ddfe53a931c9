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

bool RestoreFiles(TPBF& pbf, const std::vector<TEffectiveFile>& files, const std::string& targetFolder, bool keepPaths,
                  TProgress& progress,
                  const std::function<TOverwriteAnswer(const std::string& storedName, int preselected)>& ask,
                  const std::function<void(std::size_t index)>& starting, const TRestoreDone& done) {
    int lastChoice = ocNone;
    TTargetFolders folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TEffectiveFile& file = files[i];
        if (starting)
            starting(i);
        TOverwriteAction action = TOverwriteAction::Write;
        double existing = 0;
        if (ExistingFileDate(RestoreTargetPath(targetFolder, file.Name, keepPaths), existing)) {
            action = DecideOverwrite(lastChoice, existing, file.FileDate,
                                     [&](int preselected) { return ask(file.Name, preselected); });
            if (action == TOverwriteAction::Stop)
                return false;
        }
        if (action == TOverwriteAction::Write)
            pbf.ExtractFile(targetFolder, file, keepPaths, &progress, &folders);
        progress.ProgressStep(1);
        progress.SetText(file.Name);
        if (done)
            done(i, action);
    }
    return true;
}

bool RestoreCheckedFiles(TPBF& pbf, TRestoreTree& tree, const std::string& targetFolder, bool keepPaths,
                         TProgress& progress, const TRestoreRunHooks& hooks) {
    const std::vector<int> nodes = tree.CheckedFiles();
    std::vector<TEffectiveFile> files;
    files.reserve(nodes.size());
    for (const int node : nodes)
        files.push_back(pbf.GetEffectiveFile(tree.Node(node).EffectiveIndex));
    return RestoreFiles(
        pbf, files, targetFolder, keepPaths, progress, hooks.Ask,
        [&](std::size_t i) {
            if (hooks.OnFile)
                hooks.OnFile(nodes[i]);
        },
        [&](std::size_t i, TOverwriteAction) {
            tree.SetCheck(nodes[i], false);
            if (hooks.OnUnchecked)
                hooks.OnUnchecked(nodes[i]);
        });
}

} // namespace vk
