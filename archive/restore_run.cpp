#include "archive/restore_run.h"

#include "archive/restore_file.h"
#include "archive/unpack_ahead.h"
#include "support/daycount.h"

#include <sys/stat.h>

namespace vk {

std::string RestoreTargetFolder(const std::string& typed) {
    if (typed.empty() || typed.back() != '/')
        return typed + "/";
    return typed;
}

bool RestoreFiles(TPBF& pbf, const std::vector<TEffectiveFile>& files, const std::string& targetFolder, bool keepPaths,
                  TProgress& progress, const TOverwriteQuestionAsk& ask,
                  const std::function<void(std::size_t index)>& starting, const TRestoreDone& done) {
    int lastChoice = ocNone;
    TTargetFolders folders;
    const TAheadTarget aheadTarget{targetFolder, keepPaths, &folders};
    TUnpackAhead ahead(pbf, files, &aheadTarget);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TEffectiveFile& file = files[i];
        if (starting)
            starting(i);
        const TAheadFile next = ahead.Take([&progress] { progress.Poll(); });
        TOverwriteAction action = TOverwriteAction::Write;
        if (!next.Written) {
            const TTargetFile target(targetFolder, file.Name, keepPaths, folders);
            if (target.Existing()) {
                const TOverwriteQuestion question{file.Name,
                                                  file.Size,
                                                  file.FileDate,
                                                  target.Path(),
                                                  target.Existing()->st_size,
                                                  FileTimeToDayCount(target.Existing()->st_mtime)};
                action = DecideOverwrite(lastChoice, question.ExistingDate, file.FileDate,
                                         [&](int preselected) { return ask(question, preselected); });
                if (action == TOverwriteAction::Stop)
                    return false;
            }
            if (action == TOverwriteAction::Write)
                pbf.ExtractFileTo(target, file, &progress, next.Unpacked());
        }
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
    // The tree holds positions in its point's list; the archive may have built another since.
    pbf.BuildEffectiveList(tree.PointIndex(), true);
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
