/*
 * Runs a restore file by file: it takes each result from the unpacker working ahead, and writes
 * the file here when that has not already happened. A file that exists at the target goes through
 * the overwrite decision first, and an exception while handling a target becomes an entry in the
 * failure list instead of ending the run. The tree variant turns ticked nodes into such a list and
 * clears each tick as its file is done, so the remaining ticks show what is left.
 */
#include "archive/restore_run.h"

#include "archive/restore_file.h"
#include "archive/unpack_ahead.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>

namespace vk {

std::string RestoreTargetFolder(const std::string& typed) {
    // "/data" becomes "/data/", "/data/" stays as it is, and an empty text becomes "/".
    if (typed.empty() || typed.back() != '/')
        return typed + "/";
    return typed;
}

namespace {

// Why the file's data or its target failed, as the user reads it.
std::string FailureReason(const std::exception& error) {
    // The two specific types are tested first because they need words around their message; any
    // other exception's text is shown unchanged.
    if (dynamic_cast<const DecompressError*>(&error))
        return std::string("its stored data is damaged (") + error.what() + ").";
    if (dynamic_cast<const StreamReadError*>(&error))
        return std::string("the archive cannot be read there (") + error.what() + ").";
    return error.what();
}

// Recognises the temporary files an earlier, killed run of these files would have left: named
// for a file of the run, and not themselves the name of one. The names are gathered only when a
// folder holds such a file at all, which is rare.
TTargetFolders::TLeftover RunLeftovers(const std::vector<TEffectiveFile>& files) {
    struct TNames {
        std::once_flag Gathered;
        std::unordered_set<std::string_view> Stems, Names;
    };
    // A once_flag can be neither copied nor moved, while a std::function needs a copyable
    // callable. Sharing the names through a pointer also lets all copies of the callable gather
    // them just once.
    auto names = std::make_shared<TNames>();
    // The list is held by reference and the sets hold views into its names, so it must outlive the
    // returned callable and stay unchanged.
    return [&files, names](std::string_view stem, std::string_view entry) {
        // Folders may be opened from several threads, so the first caller fills the sets while
        // others wait.
        std::call_once(names->Gathered, [&] {
            for (const TEffectiveFile& file : files) {
                const std::size_t slash = file.Name.find_last_of("\\/");
                const std::string_view name =
                    std::string_view(file.Name).substr(slash == std::string::npos ? 0 : slash + 1);
                names->Names.insert(name);
                names->Stems.insert(TempStemOf(name));
            }
        });
        // The second test protects a file of the run whose real name happens to look like a
        // temporary one.
        return names->Stems.count(stem) > 0 && names->Names.count(entry) == 0;
    };
}

} // namespace

std::string RestoreFailureList(const std::vector<TRestoreFailure>& failures) {
    std::string text = failures.size() == 1 ? std::string("1 file could not be restored:")
                                            : std::to_string(failures.size()) + " files could not be restored:";
    // Each entry below starts with its own line break, so this one leaves an empty line under the
    // heading.
    text += "\r\n";
    for (const TRestoreFailure& failure : failures) {
        std::string name = failure.Name;
        std::replace(name.begin(), name.end(), '\\', '/');
        text += "\r\n\"" + name + "\": " + failure.Reason;
    }
    return text;
}

TRestoreOutcome RestoreFiles(TPBF& pbf, const std::vector<TEffectiveFile>& files, const std::string& targetFolder,
                             const TRestoreOptions& options, TProgress& progress, const TOverwriteQuestionAsk& ask,
                             const std::function<void(std::size_t index)>& starting, const TRestoreDone& done) {
    TRestoreOutcome outcome;
    TOverwriteChoice lastChoice = options.Overwrite;
    // The order of these declarations matters: the unpacker is given pointers that lead to the
    // target description and the folders, so it must be destroyed before them.
    TTargetFolders folders(RunLeftovers(files));
    const TAheadTarget aheadTarget{targetFolder, options, &folders};
    TUnpackAhead ahead(pbf, files, &aheadTarget);
    const TRestorePlaces& places = ahead.Places();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TEffectiveFile& file = files[i];
        if (starting)
            starting(i);
        // Take receives no index, so it is called once for every file, refused ones included, to
        // stay in step with i. Progress is polled through the callback.
        const TAheadFile next = ahead.Take([&progress] { progress.Poll(); });
        TOverwriteAction action = TOverwriteAction::Write;
        std::optional<std::string> failure;
        if (places.Refusal(i) != TRefusal::None) {
            // A file already written ahead skips this branch, and its action stays Write for the
            // report below.
            failure = RefusalText(places.Refusal(i));
        } else if (next.State != TAheadFile::TState::Written) {
            try {
                // Opening the target is inside the try because it can throw for the name or the
                // folder; that then fails this file alone.
                const TTargetFile target(targetFolder, file.Name, options.KeepPaths, folders);
                if (target.Existing()) {
                    const TOverwriteQuestion question{file.Name,
                                                      file.Size,
                                                      file.FileDate,
                                                      target.Path(),
                                                      target.Existing()->st_size,
                                                      FileTimeToDayCount(target.Existing()->st_mtime)};
                    action = DecideOverwrite(lastChoice, question.ExistingDate, file.FileDate,
                                             [&](TOverwriteChoice preselected) { return ask(question, preselected); });
                    // Stopping returns before the progress step and the report, so this file
                    // counts neither as done nor as failed.
                    if (action == TOverwriteAction::Stop) {
                        outcome.Finished = false;
                        return outcome;
                    }
                }
                if (action == TOverwriteAction::Write)
                    pbf.ExtractFile(target, file, &progress, next.Unpacked());
            } catch (const std::exception& e) {
                failure = FailureReason(e);
            }
        }
        // Failed and skipped files advance the progress too, so a run that is not stopped makes
        // one step per file.
        progress.ProgressStep(1);
        progress.SetText(file.Name);
        if (failure)
            outcome.Failures.push_back({file.Name, file.PointIndex, std::move(*failure)});
        else if (done)
            done(i, action);
    }
    return outcome;
}

TRestoreOutcome RestoreCheckedFiles(TPBF& pbf, const TEffectiveList& list, TRestoreTree& tree,
                                    const std::string& targetFolder, const TRestoreOptions& options,
                                    TProgress& progress, const TRestoreRunHooks& hooks) {
    // Ticks are cleared while the run goes on, so the nodes are collected beforehand. Entry i of
    // this list and of the file list belong to the same file, which lets the callbacks map an
    // index back to its node.
    const std::vector<int> nodes = tree.CheckedFiles();
    std::vector<TEffectiveFile> files;
    files.reserve(nodes.size());
    for (const int node : nodes)
        files.push_back(list.Files().at(static_cast<std::size_t>(tree.Node(node).EffectiveIndex)));
    return RestoreFiles(
        pbf, files, targetFolder, options, progress, hooks.Ask,
        [&](std::size_t i) {
            if (hooks.OnFile)
                hooks.OnFile(nodes[i]);
        },
        [&](std::size_t i, TOverwriteAction) {
            // The action is ignored: a file left alone by the overwrite decision loses its tick
            // just like a written one.
            tree.SetCheck(nodes[i], false);
            if (hooks.OnUnchecked)
                hooks.OnUnchecked(nodes[i]);
        });
}

} // namespace vk
