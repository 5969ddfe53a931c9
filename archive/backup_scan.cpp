/*
 * Finds what a new restore point will hold. The walk fills batches of entries, workers read their
 * facts, and the walking thread takes finished batches oldest first and sorts each file into a
 * reference, a file to store, or one skipped or left out. Only that thread touches the result and
 * the counters, so they need no lock. Between submitting a batch and the end of its wait, the
 * batch belongs to its worker.
 */
#include "archive/backup_scan.h"

#include "support/masks.h"
#include "support/stored_text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <sys/stat.h>
#include <unordered_set>

namespace vk {

namespace {

// After each submit the oldest batches are compared until both limits hold. With 32 entries from
// 32 folders per batch, two batches reach 64 and may stay; a third makes 96, so the oldest is
// waited for and 64 remain.
constexpr std::size_t kCheckBatch = 32;
constexpr std::size_t kChecksInFlight = 8;
constexpr std::size_t kFoldersInFlight = 64;

class TBackupScanner {
public:
    TBackupScanner(const TPBF& pbf, const TEffectiveList& newest, TWorkPool& pool, bool quiet)
        : FPBF(pbf), FNewest(newest), FPool(pool), FQuiet(quiet), FHash(pbf.HasFlag(pfCompareByHash)) {
        // Kept as device and inode rather than as a path, so the archive is recognized under
        // another name or hard link too.
        if (::stat(pbf.FileName().c_str(), &FArchiveId) != 0)
            FArchiveId = {};
    }

    // Walks the project folder and reads every file's facts on the workers; the results are
    // compared in scan order. Few batches are in flight, as their entries hold folders open.
    TBackupScan Run() {
        FProgress = FPBF.NewProgress("Looking for new files...", FQuiet);
        FProgress->ProgressHide();
        std::deque<std::shared_ptr<TCheckBatch>> inFlight;
        auto batch = std::make_shared<TCheckBatch>();
        std::size_t foldersInFlight = 0;
        const auto submit = [&] {
            // Sized before the task starts: the worker then only assigns by index.
            batch->Facts.resize(batch->Entries.size());
            // The task shares ownership of the batch and copies the hash flag, so it stays valid
            // even if an exception ends the scan while it is queued or running.
            batch->Done = FPool.Submit([batch, hash = FHash] {
                for (std::size_t i = 0; i < batch->Entries.size(); ++i)
                    batch->Facts[i] = CheckFile(batch->Entries[i], hash);
            });
            foldersInFlight += batch->Folders;
            inFlight.push_back(std::move(batch));
            batch = std::make_shared<TCheckBatch>();
        };
        const auto compareOldest = [&] {
            const std::shared_ptr<TCheckBatch> done = std::move(inFlight.front());
            inFlight.pop_front();
            foldersInFlight -= done->Folders;
            // Waits for the oldest batch even when later ones are done, which keeps the results in
            // scan order; polling keeps the progress alive meanwhile.
            WaitPolling(done->Done, [this] { FProgress->Poll(); });
            for (std::size_t i = 0; i < done->Entries.size(); ++i)
                FResult.Found += Compare(std::move(done->Entries[i]), done->Facts[i]) ? 1 : 0;
        };
        WalkProjectFolder(FPBF.ProjectFolder(), Rules(), [&](TScanEntry&& entry) {
            // Compares with the previous entry only: folders a, a, b, a count as 3. Coming back to
            // a folder may count it twice, so the limit errs towards fewer open folders.
            if (entry.Folder && (batch->Entries.empty() || batch->Entries.back().Folder != entry.Folder))
                ++batch->Folders;
            batch->Entries.push_back(std::move(entry));
            if (batch->Entries.size() < kCheckBatch)
                return;
            submit();
            while (inFlight.size() > kChecksInFlight || foldersInFlight > kFoldersInFlight)
                compareOldest();
        });
        // The last batch is usually not full, so the walk has not submitted it.
        if (!batch->Entries.empty())
            submit();
        while (!inFlight.empty())
            compareOldest();
        FProgress.reset();
        // A member is not moved on return by itself. The result is emptied by this, so a scanner
        // serves one Run.
        return std::move(FResult);
    }

private:
    // Checks of consecutive files, done by a worker while the walk goes on.
    struct TCheckBatch {
        std::vector<TScanEntry> Entries;
        std::vector<TFileFacts> Facts;
        std::future<void> Done;
        std::size_t Folders = 0; // distinct open folders the entries hold
    };

    // Adds to the mask and folder members and is called once per scan. The returned callbacks hold
    // `this` and must not outlive the scanner.
    TScanRules Rules() {
        for (const std::string& mask : FPBF.Properties().ExcludeMasks)
            FMasks.emplace_back(mask);
        for (const std::string& folder : FPBF.Properties().ExcludeFolders)
            FExcludedFolders.insert(ExcludedFolderKey(folder));
        TScanRules rules;
        rules.IsMaskExcluded = [this](const std::string& name) {
            return std::any_of(FMasks.begin(), FMasks.end(), [&](const TMask& m) { return m.Matches(name); });
        };
        rules.IsFolderExcluded = [this](const std::string& rel) {
            // Both the stored exclusions and the scanned folder go through ExcludedFolderKey, so
            // they are compared in the same form.
            return FExcludedFolders.count(ExcludedFolderKey(rel)) > 0;
        };
        rules.OnFolder = [this](const std::string& rel) { FProgress->SetText(rel); };
        return rules;
    }

    // Sorts one scanned file into references, files to store or unreadable files.
    bool Compare(TScanEntry&& entry, const TFileFacts& facts) {
        // Comes first, so the archive is neither counted nor listed as skipped or left out.
        if (IsTheArchive(facts))
            return false;
        if (entry.Skipped) {
            FResult.Skipped.push_back({PathInProject(entry), entry.Skipped});
            return false;
        }
        if (!entry.Storable || !facts.Readable) {
            // The walk's error goes before the check's, and the entry's own reason before either;
            // with none of them the reason stays empty.
            const int error = entry.Error != 0 ? entry.Error : facts.Error;
            FResult.Unreadable.push_back({entry.Rel, PathInProject(entry),
                                          !entry.Reason.empty() ? entry.Reason
                                          : error != 0          ? std::strerror(error)
                                                                : ""});
            return false;
        }
        // By digest, a file with a new date but the same content is still a reference; by date and
        // size, its content is not compared.
        const TEffectiveFile* same = FHash ? FNewest.FindByDigest(entry.Rel, facts.Digest)
                                           : FNewest.FindByDateSize(entry.Rel, facts.Size, facts.FileDate);
        if (same) {
            // Points to where the newest list says the content is stored, so nothing is copied
            // again.
            FResult.References.push_back({same->PointIndex, same->FileIndex});
            return true;
        }
        FResult.FilesToBackup.push_back(
            {entry.Rel, facts.FileDate, facts.Attributes, static_cast<std::int32_t>(facts.Size), facts.Digest});
        entry.Folder.reset(); // storing opens by path: holding every folder open could exhaust descriptors
        // Grows in step with FilesToBackup: the block writer reads file i from Sources[i], so one
        // must never be added without the other.
        FResult.Sources.push_back(std::move(entry));
        return true;
    }

    // Cuts the project folder off the front: with "/p/", "/p/a/b" gives "a/b". A path that does
    // not start with it is kept whole.
    std::string PathInProject(const TScanEntry& entry) const {
        return entry.Path.rfind(FPBF.ProjectFolder(), 0) == 0 ? entry.Path.substr(FPBF.ProjectFolder().size())
                                                              : entry.Path;
    }

    // An archive kept inside its own project folder is not backed up into itself.
    bool IsTheArchive(const TFileFacts& facts) const {
        // Device and inode are compared only for readable files; both must match, as inode numbers
        // repeat across file systems.
        return facts.Readable && facts.Device == FArchiveId.st_dev && facts.Inode == FArchiveId.st_ino;
    }

    const TPBF& FPBF;
    const TEffectiveList& FNewest;
    TWorkPool& FPool;
    const bool FQuiet;
    const bool FHash;
    std::unique_ptr<TProgress> FProgress;
    std::vector<TMask> FMasks;
    std::unordered_set<std::string> FExcludedFolders;
    struct stat FArchiveId {};
    TBackupScan FResult;
};

} // namespace

TBackupScan ScanForBackup(const TPBF& pbf, const TEffectiveList& newest, TWorkPool& pool, bool quiet) {
    return TBackupScanner(pbf, newest, pool, quiet).Run();
}

} // namespace vk
