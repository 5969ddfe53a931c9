#pragma once

#include "archive/overwrite.h"
#include "archive/restore_options.h"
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

using TOverwriteQuestionAsk =
    std::function<TOverwriteAnswer(const TOverwriteQuestion& question, TOverwriteChoice preselected)>;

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

// A file a run could not restore, and why.
struct TRestoreFailure {
    std::string Name;   // as stored (backslashes)
    int PointIndex = 0; // the restore point that stores its data
    std::string Reason; // a sentence for the user
};

struct TRestoreOutcome {
    bool Finished = true;                  // false: the user stopped the run
    std::vector<TRestoreFailure> Failures; // in the order of the run

    bool Succeeded() const { return Finished && Failures.empty(); }
};

// The failures of a run as the window lists them after it: a line saying how many, then one line
// per file with its name (folders separated by '/') and the reason; lines end in CR LF.
std::string RestoreFailureList(const std::vector<TRestoreFailure>& failures);

// Writes `files` in order below `targetFolder` (trailing '/') as `options` say. A file that exists
// there is decided by DecideOverwrite, asking through `ask` unless the options answer for it;
// `done` hears of every file written or left. A file the run refuses (TRestorePlaces) or cannot
// unpack or write is listed among the failures and the run goes on; nothing of it is left under
// its name. When the answer was Stop, that file and the ones after it are not reached.
TRestoreOutcome RestoreFiles(TPBF& pbf, const std::vector<TEffectiveFile>& files, const std::string& targetFolder,
                             const TRestoreOptions& options, TProgress& progress, const TOverwriteQuestionAsk& ask,
                             const std::function<void(std::size_t index)>& starting, const TRestoreDone& done);

// Writes every ticked file of the tree below `targetFolder` (trailing '/') as `options` say;
// `list` is the effective list the tree was made from. A file that exists there is decided by
// DecideOverwrite, asking through the hooks; every file written or left is unticked, so the failures and, when the user
// stopped the run, that file and the ones after it stay ticked.
TRestoreOutcome RestoreCheckedFiles(TPBF& pbf, const TEffectiveList& list, TRestoreTree& tree,
                                    const std::string& targetFolder, const TRestoreOptions& options,
                                    TProgress& progress, const TRestoreRunHooks& hooks);

} // namespace vk
