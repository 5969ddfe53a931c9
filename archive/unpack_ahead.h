#pragma once

#include "archive/pbf.h"
#include "archive/restore_file.h"
#include "archive/restore_options.h"
#include "archive/restore_places.h"
#include "support/workpool.h"

#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// Where the files of a run go, for files the workers may write themselves.
struct TAheadTarget {
    std::string Root; // trailing '/'
    TRestoreOptions Options;
    TTargetFolders* Folders = nullptr;
};

// What the workers made of one file.
struct TAheadFile {
    enum class TState : std::uint8_t {
        Stream,   // not read ahead: the writer streams the file itself
        Unpacked, // its content is in Content
        Written,  // already restored, into Folder: its place was free
        Failed,   // reading it failed with Error, thrown by Unpacked() only
    };
    TState State = TState::Stream;
    std::string Content;
    TTargetFolders::TFolder Folder; // to take a written file back
    std::exception_ptr Error;

    // The content read ahead, or nothing; throws the error of reading it.
    const std::string* Unpacked() const;
};

// Reads and unpacks the small files of a restore run on the workers, ahead of the thread that
// writes them, within a bounded window; large files are left to be streamed by the writer.
// With a target, a worker also writes a small file whose place is free (nothing there, and no
// other file of the run goes to the same place), so files are written on every core. Files
// written ahead that the run never reaches (it stopped before) are taken back.
class TUnpackAhead {
public:
    TUnpackAhead(const TPBF& pbf, const std::vector<TEffectiveFile>& files, const TAheadTarget* target = nullptr);
    ~TUnpackAhead();
    TUnpackAhead(const TUnpackAhead&) = delete;
    TUnpackAhead& operator=(const TUnpackAhead&) = delete;

    // What became of the next file, waiting for it (calling `poll` meanwhile). Every file is
    // taken in order.
    TAheadFile Take(const std::function<void()>& poll);

    // Where the files go; with a target only.
    const TRestorePlaces& Places() const { return *FPlaces; }

private:
    // Files a worker reads (and maybe writes) in one go, and what became of them.
    struct TJob {
        std::size_t Index = 0;
        const TEffectiveFile* File = nullptr;
        TStoredData Data;
        bool Write = false;
        std::exception_ptr Error; // locating its data failed
    };
    struct TBatch {
        std::vector<TAheadFile> Files;
        std::shared_future<void> Done;
    };
    struct TPending {
        std::shared_ptr<TBatch> Batch; // none: the writer streams the file itself
        std::size_t Slot = 0;
    };
    // Memory a worker keeps from batch to batch: the stored bytes of a batch's runs, of a file
    // read on its own, and unpacked content (a written file needs its content no longer).
    struct TWorkerMemory {
        TScratch Runs;
        TScratch Alone;
        TScratch Unpacked;
    };
    // The folder a worker wrote its last file into.
    struct TOpenFolder {
        int Index = -1;
        TTargetFolders::TFolder Folder;
        bool Created = false;
    };

    void Fill();
    // The stored bytes of a batch's jobs where neighbours were read together (into `bytes`);
    // nothing for a job to be read on its own.
    std::vector<std::optional<std::string_view>> StoredRuns(const std::vector<TJob>& jobs, TScratch& bytes) const;
    TAheadFile UnpackAndWrite(const TJob& job, std::optional<std::string_view> stored, TWorkerMemory& memory,
                              TOpenFolder& folder) const;
    bool WriteInFreePlace(const TJob& job, std::string_view content, TOpenFolder& folder, TAheadFile& result) const;

    const TPBF& FPBF;
    const std::vector<TEffectiveFile>& FFiles;
    const TAheadTarget* FTarget;
    std::optional<TRestorePlaces> FPlaces; // with a target only
    std::deque<TPending> FWindow;          // files[FTaken] .. files[FNext - 1]
    std::size_t FTaken = 0;
    std::size_t FNext = 0;
    std::int64_t FWindowBytes = 0;
    TWorkPool FPool; // last: its threads finish before the rest goes
};

} // namespace vk
