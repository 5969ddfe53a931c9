#include "archive/unpack_ahead.h"

#include "archive/read_runs.h"

#include <thread>
#include <unistd.h>

namespace vk {

namespace {

// Unpacked size up to which a file is read whole ahead; larger ones stream to their target.
constexpr std::int64_t kAheadFileLimit = 2 << 20;
constexpr std::size_t kAheadFiles = 256;
constexpr std::int64_t kAheadBytes = 24 << 20;
constexpr std::size_t kBatchFiles = 32;
constexpr std::int64_t kBatchBytes = 1 << 20;
constexpr std::int64_t kRunGap = 4 << 10;
constexpr std::int64_t kRunBytes = 2 << 20;
// How long the writer sleeps while the next file is not ready yet.
constexpr std::chrono::milliseconds kNap{1};

// A record's size and its packed data can disagree in a damaged archive: stop holding the
// content in memory past the record's size and let the writer stream it instead.
struct TBeyondSize {};

// One small file to unpack, and the worker's memory to do it in.
struct TUnpackInput {
    const TStoredData& Data;
    std::int64_t Size = 0;                  // its record's size: the most the content may be
    std::optional<std::string_view> Stored; // its bytes when read together with others' (StoredRuns)
    TScratch& Alone;                        // for its bytes otherwise
    TScratch& Unpacked;                     // for the content taken whole
};

// What became of it: the content in the worker's memory (or the stored bytes themselves) when
// taken whole, otherwise streamed into a string of its own; neither when it outgrew its size.
struct TUnpackResult {
    std::optional<std::string_view> InMemory;
    std::optional<std::string> Streamed;

    bool Fits() const { return InMemory || Streamed; }
    std::string_view Content() const { return Streamed ? std::string_view(*Streamed) : *InMemory; }
};

TUnpackResult Unpack(const TUnpackInput& in) {
    std::optional<std::string_view> stored = in.Stored;
    if (!stored && in.Data.MayTakeWhole(in.Size)) {
        const auto length = static_cast<std::size_t>(in.Data.Length());
        char* bytes = in.Alone.Reserve(length);
        in.Data.ReadStoredBytes(bytes);
        stored = std::string_view(bytes, length);
    }
    TUnpackResult result;
    if (stored && (result.InMemory = in.Data.UnpackWhole(*stored, in.Size, in.Unpacked)))
        return result;
    std::string content;
    content.reserve(static_cast<std::size_t>(in.Size));
    try {
        in.Data.ReadTo([&content, &in](const char* data, std::size_t length) {
            if (static_cast<std::int64_t>(content.size() + length) > in.Size)
                throw TBeyondSize{};
            content.append(data, length);
        });
    } catch (const TBeyondSize&) {
        return result;
    }
    result.Streamed = std::move(content);
    return result;
}

bool Ahead(const TEffectiveFile& file) {
    return file.Size >= 0 && file.Size <= kAheadFileLimit;
}

} // namespace

const std::string* TAheadFile::Unpacked() const {
    if (State == TState::Failed)
        std::rethrow_exception(Error);
    return State == TState::Unpacked ? &Content : nullptr;
}

TUnpackAhead::TUnpackAhead(const TPBF& pbf, const std::vector<TEffectiveFile>& files, const TAheadTarget* target)
    : FPBF(pbf), FFiles(files), FTarget(target) {
    if (FTarget && FTarget->Folders)
        FPlaces.emplace(files, FTarget->Options.KeepPaths);
    Fill();
}

TUnpackAhead::~TUnpackAhead() {
    for (std::size_t k = 0; k < FWindow.size(); ++k) {
        const TPending& pending = FWindow[k];
        if (!pending.Batch)
            continue;
        pending.Batch->Done.wait();
        const TAheadFile& file = pending.Batch->Files[pending.Slot];
        if (file.State == TAheadFile::TState::Written)
            ::unlinkat(file.Folder->get(), std::string(FPlaces->Of(FTaken + k).Name).c_str(), 0);
    }
}

// Writes the file in its free place; false when the place is taken or anything fails (the
// writer then goes the ordinary way and reports errors in turn).
bool TUnpackAhead::WriteInFreePlace(const TJob& job, std::string_view content, TOpenFolder& folder,
                                    TAheadFile& result) const {
    const TRestorePlaces::TPlace& place = FPlaces->Of(job.Index);
    const std::string name(place.Name);
    try {
        if (folder.Index != place.Folder) {
            folder.Folder = FTarget->Folders->Open(FTarget->Root, FPlaces->Folder(place.Folder), &folder.Created);
            folder.Index = place.Folder;
        }
        // A folder made by this run holds nothing the run did not put there.
        if (!folder.Created && StatInFolder(folder.Folder->get(), name))
            return false;
        if (!WriteNewFileInFolder(folder.Folder->get(), name, content.data(), content.size(), job.File->FileDate,
                                  job.File->Attributes))
            return false;
        result.State = TAheadFile::TState::Written;
        result.Folder = folder.Folder;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Small files lie one after the other in the archive: a read per file costs about as much as
// unpacking it, so the stored bytes of neighbouring jobs are read with one call. A run that
// cannot be read leaves its jobs to be read one by one, each with its own error.
std::vector<std::optional<std::string_view>> TUnpackAhead::StoredRuns(const std::vector<TJob>& jobs,
                                                                      TScratch& bytes) const {
    const auto joins = [&](std::size_t i) { return !jobs[i].Error && jobs[i].Data.MayTakeWhole(jobs[i].File->Size); };
    struct TRun {
        std::size_t First;
        TReadRun Run;
        std::size_t At; // in `bytes`
    };
    std::vector<TRun> runs;
    std::size_t total = 0;
    for (std::size_t first = 0; first < jobs.size();) {
        if (!joins(first)) {
            ++first;
            continue;
        }
        const TReadRun run = ReadRunFrom(
            first, jobs.size(), [&](std::size_t i) { return jobs[i].Data.At(); },
            [&](std::size_t i) { return jobs[i].Data.At() + jobs[i].Data.Length(); }, kRunGap, kRunBytes, joins);
        if (run.End - first > 1) {
            runs.push_back({first, run, total});
            total += static_cast<std::size_t>(run.To - jobs[first].Data.At());
        }
        first = run.End;
    }
    std::vector<std::optional<std::string_view>> of(jobs.size());
    char* const into = bytes.Reserve(total);
    for (const TRun& run : runs) {
        const std::int64_t from = jobs[run.First].Data.At();
        try {
            FPBF.ReadStored(into + run.At, static_cast<std::size_t>(run.Run.To - from), from);
            for (std::size_t i = run.First; i < run.Run.End; ++i)
                of[i] = std::string_view(into + run.At + (jobs[i].Data.At() - from),
                                         static_cast<std::size_t>(jobs[i].Data.Length()));
        } catch (const std::exception&) {
        }
    }
    return of;
}

TAheadFile TUnpackAhead::UnpackAndWrite(const TJob& job, std::optional<std::string_view> stored, TWorkerMemory& memory,
                                        TOpenFolder& folder) const {
    TAheadFile result;
    TUnpackResult unpacked;
    try {
        if (job.Error)
            std::rethrow_exception(job.Error);
        unpacked = Unpack({job.Data, job.File->Size, stored, memory.Alone, memory.Unpacked});
    } catch (...) {
        result.State = TAheadFile::TState::Failed;
        result.Error = std::current_exception();
        return result;
    }
    if (!unpacked.Fits() || (job.Write && WriteInFreePlace(job, unpacked.Content(), folder, result)))
        return result;
    result.State = TAheadFile::TState::Unpacked;
    if (unpacked.Streamed)
        result.Content = std::move(*unpacked.Streamed);
    else
        result.Content.assign(*unpacked.InMemory);
    return result;
}

// Consecutive small files go to a worker together: a hand-over per file costs about as much as
// unpacking a small one.
void TUnpackAhead::Fill() {
    while (FNext < FFiles.size() && FWindow.size() + kBatchFiles <= kAheadFiles && FWindowBytes < kAheadBytes) {
        if (!Ahead(FFiles[FNext])) {
            FWindow.push_back({nullptr, 0});
            ++FNext;
            continue;
        }
        auto batch = std::make_shared<TBatch>();
        std::vector<TJob> jobs;
        std::int64_t bytes = 0;
        while (FNext < FFiles.size() && Ahead(FFiles[FNext]) && jobs.size() < kBatchFiles && bytes < kBatchBytes) {
            const std::size_t index = FNext++;
            TJob job{index, &FFiles[index], {}, FPlaces && FPlaces->OwnPlace(index), nullptr};
            // Located here, so that the run reads neighbours together; a failure is the file's error.
            try {
                job.Data = FPBF.StoredData(*job.File);
            } catch (...) {
                job.Error = std::current_exception();
            }
            bytes += job.File->Size;
            FWindow.push_back({batch, jobs.size()});
            jobs.push_back(std::move(job));
        }
        FWindowBytes += bytes;
        batch->Files.resize(jobs.size());
        try {
            // A plain pointer: the task's state is kept by the batch's own future, so a shared one
            // would keep both alive for ever. The batch outlives the task: every slot waits for Done.
            TBatch* const target = batch.get();
            batch->Done = FPool
                              .Submit([this, target, jobs = std::move(jobs)] {
                                  thread_local TWorkerMemory memory;
                                  const auto stored = StoredRuns(jobs, memory.Runs);
                                  TOpenFolder folder; // neighbours mostly share it
                                  for (std::size_t i = 0; i < jobs.size(); ++i)
                                      target->Files[i] = UnpackAndWrite(jobs[i], stored[i], memory, folder);
                              })
                              .share();
        } catch (...) {
            for (TAheadFile& file : batch->Files) {
                file.State = TAheadFile::TState::Failed;
                file.Error = std::current_exception();
            }
            std::promise<void> failed;
            failed.set_value();
            batch->Done = failed.get_future().share();
        }
    }
}

TAheadFile TUnpackAhead::Take(const std::function<void()>& poll) {
    const TPending next = std::move(FWindow.front());
    FWindow.pop_front();
    const TEffectiveFile& file = FFiles[FTaken++];
    if (Ahead(file))
        FWindowBytes -= file.Size;
    Fill();
    if (!next.Batch)
        return {};
    // Looking now and then, not waiting on the batch: a worker that had to wake the writer for
    // every batch lost its core to it each time. The window holds several milliseconds of work,
    // so the workers never wait for the writer's nap.
    while (next.Batch->Done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        poll();
        std::this_thread::sleep_for(kNap);
    }
    return std::move(next.Batch->Files[next.Slot]);
}

} // namespace vk
