#pragma once

#include "archive/overwrite.h"
#include "archive/restore_tree.h"
#include "support/progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk {

// The two files the overwrite question is about.
struct TOverwriteQuestion {
    std::string StoredName; // relative, as stored (backslashes)
    std::int64_t StoredSize = 0;
    double StoredDate = 0;  // day-count
    std::string TargetPath; // the existing file: the target folder and the stored name, or only
                            // its file name without paths
    std::int64_t ExistingSize = 0;
    double ExistingDate = 0;
};

using TOverwriteQuestionAsk = std::function<TOverwriteAnswer(const TOverwriteQuestion& question, int preselected)>;

// What a restore run asks its window for.
struct TRestoreRunHooks {
    // A ticked file is about to be handled (the window shows its row).
    std::function<void(int node)> OnFile;
    // A file exists at the target: the question about it, `preselected` answer.
    TOverwriteQuestionAsk Ask;
    // The node's tick was cleared (the window repaints it and the folders above).
    std::function<void(int node)> OnUnchecked;
};

// The folder a run writes into, from the text the user typed: a trailing '/' is added; an
// empty text is the root folder.
std::string RestoreTargetFolder(const std::string& typed);

// What happened to one file of a run.
using TRestoreDone = std::function<void(std::size_t index, TOverwriteAction action)>;

// Writes `files` in order below `targetFolder` (trailing '/'), with their sub-folders when
// `keepPaths`. A file that exists there is decided by DecideOverwrite, asking through `ask`;
// `done` hears of every file reached (Write or Leave). Returns false when the answer was Stop:
// that file and the ones after it are not reached. Errors of the file layer end the run by
// exception.
bool RestoreFiles(TPBF& pbf, const std::vector<TEffectiveFile>& files, const std::string& targetFolder, bool keepPaths,
                  TProgress& progress, const TOverwriteQuestionAsk& ask,
                  const std::function<void(std::size_t index)>& starting, const TRestoreDone& done);

// Writes every ticked file of the tree below `targetFolder` (trailing '/'), with its sub-folders
// when `keepPaths`. A file that exists there is decided by DecideOverwrite, asking through the
// hooks; every file reached is unticked. Returns false when the user stopped the run: that file
// and the ones after it stay ticked. Errors of the file layer end the run by exception.
bool RestoreCheckedFiles(TPBF& pbf, TRestoreTree& tree, const std::string& targetFolder, bool keepPaths,
                         TProgress& progress, const TRestoreRunHooks& hooks);

} // namespace vk
