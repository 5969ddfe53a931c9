#include "archive/unpack_ahead.h"

#include "archive/read_runs.h"

#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace vk {

namespace {

// Unpacked size up to which a file is read whole ahead; larger ones stream to their target.
constexpr std::int64_t kAheadFileLimit = 2 << 20;
constexpr std::size_t kAheadFiles = 64;
constexpr std::int64_t kAheadBytes = 24 << 20;
constexpr std::size_t kBatchFiles = 16;
constexpr std::int64_t kBatchBytes = 1 << 20;
constexpr std::int64_t kRunGap = 4 << 10;
constexpr std::int64_t kRunBytes = 2 << 20;

// A record's size and its packed data can disagree in a damaged archive: stop holding the
// content in memory past the record's size and let the writer stream it instead.
struct TBeyondSize {};

// `stored`: the span's bytes when they were read together with others' (see StoredRuns).
std::optional<std::string> Unpack(const TPBF& pbf, const TDataSpan& span, std::int64_t size,
                                  std::optional<std::string_view> stored) {
    if (std::optional<std::string> whole = stored ? pbf.UnpackWhole(*stored, size) : pbf.ReadSpanWhole(span, size))
        return whole;
    std::string content;
    content.reserve(static_cast<std::size_t>(size));
    try {
        pbf.ReadSpanTo(span, [&content, size](const char* data, std::size_t length) {
            if (static_cast<std::int64_t>(content.size() + length) > size)
                throw TBeyondSize{};
            content.append(data, length);
        });
    } catch (const TBeyondSize&) {
        return std::nullopt;
    }
    return content;
}

bool Ahead(const TEffectiveFile& file) {
    return file.Size >= 0 && file.Size <= kAheadFileLimit;
}

// The folder components and name of a file's place below the target, or nothing for a name
// the run refuses (the writer reports it in turn).
std::optional<std::vector<std::string>> Place(const std::string& storedName, bool keepPaths) {
    try {
        std::vector<std::string> parts = SafeNameComponents(storedName);
        if (!keepPaths)
            parts.erase(parts.begin(), parts.end() - 1);
        return parts;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string PlaceKey(const std::vector<std::string>& parts) {
    std::string key;
    for (const std::string& part : parts)
        key.append(part).push_back('/');
    return key;
}

// Writes the file in its free place; nothing happens when the place is taken or anything fails
// (the writer then goes the ordinary way and reports errors in turn).
void WriteInFreePlace(const TAheadTarget& target, const TEffectiveFile& file, TAheadFile& result) {
    try {
        std::vector<std::string> parts = *Place(file.Name, target.KeepPaths);
        std::string name = std::move(parts.back());
        parts.pop_back();
        TTargetFolders::TFolder folder = target.Folders->Open(target.Root, parts);
        // A folder made by this run holds nothing the run did not put there.
        if (!target.Folders->Created(folder) && StatInFolder(folder->get(), name))
            return;
        if (WriteNewFileInFolder(folder->get(), name, result.Content->data(), result.Content->size(), file.FileDate,
                                 file.Attributes)) {
            result.Written = true;
            result.Folder = std::move(folder);
            result.Name = std::move(name);
        }
    } catch (const std::exception&) {
    }
}

} // namespace

const std::string* TAheadFile::Unpacked() const {
    if (Error)
        std::rethrow_exception(Error);
    return Content ? &*Content : nullptr;
}

TUnpackAhead::TUnpackAhead(const TPBF& pbf, const std::vector<TEffectiveFile>& files, const TAheadTarget* target)
    : FPBF(pbf), FFiles(files), FTarget(target), FMayWrite(files.size(), false) {
    if (FTarget && FTarget->Folders) {
        std::unordered_map<std::string, std::size_t> first;
        first.reserve(files.size());
        std::unordered_set<std::string> folders;
        std::string_view lastFolder; // neighbours mostly share their folder: its prefixes are in already
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto parts = Place(files[i].Name, FTarget->KeepPaths);
            if (!parts)
                continue;
            const auto [at, inserted] = first.emplace(PlaceKey(*parts), i);
            FMayWrite[i] = inserted;
            FMayWrite[at->second] = FMayWrite[at->second] && inserted;
            const std::string& key = at->first;
            const std::string_view folder(key.data(), key.size() - parts->back().size() - 1);
            if (folder == lastFolder)
                continue;
            lastFolder = folder;
            for (std::size_t end = key.find('/'); end < folder.size(); end = key.find('/', end + 1))
                folders.insert(key.substr(0, end + 1));
        }
        // A file where the run also makes a folder (only a damaged archive holds such names):
        // which comes first would depend on the workers, so the whole run goes in order.
        for (const auto& [key, index] : first)
            if (folders.count(key) > 0)
                FMayWrite.assign(files.size(), false);
    }
    Fill();
}

TUnpackAhead::~TUnpackAhead() {
    for (const TPending& pending : FWindow) {
        if (!pending.Batch)
            continue;
        pending.Batch->Done.wait();
        const TAheadFile& file = pending.Batch->Files[pending.Slot];
        if (file.Written)
            ::unlinkat(file.Folder->get(), file.Name.c_str(), 0);
    }
}

// Small files lie one after the other in the archive: a read per file costs about as much as
// unpacking it, so the stored bytes of neighbouring jobs are read with one call. A run that
// cannot be read leaves its jobs to be read one by one, each with its own error.
TUnpackAhead::TStoredRuns TUnpackAhead::StoredRuns(const std::vector<TJob>& jobs) const {
    TStoredRuns runs;
    runs.Of.resize(jobs.size());
    const auto joins = [&](std::size_t i) {
        return !jobs[i].Error && FPBF.MayReadWhole(jobs[i].Span, jobs[i].File->Size);
    };
    for (std::size_t first = 0; first < jobs.size();) {
        if (!joins(first)) {
            ++first;
            continue;
        }
        const TReadRun run = ReadRunFrom(
            first, jobs.size(), [&](std::size_t i) { return jobs[i].Span.At; },
            [&](std::size_t i) { return jobs[i].Span.At + jobs[i].Span.Length; }, kRunGap, kRunBytes, joins);
        if (run.End - first > 1) {
            const std::int64_t from = jobs[first].Span.At;
            const auto length = static_cast<std::size_t>(run.To - from);
            char* bytes = runs.Bytes.emplace_back(std::make_unique_for_overwrite<char[]>(length)).get();
            try {
                FPBF.ReadStored(bytes, length, from);
                for (std::size_t i = first; i < run.End; ++i)
                    runs.Of[i] = std::string_view(bytes + (jobs[i].Span.At - from),
                                                  static_cast<std::size_t>(jobs[i].Span.Length));
            } catch (const std::exception&) {
            }
        }
        first = run.End;
    }
    return runs;
}

TAheadFile TUnpackAhead::UnpackAndWrite(const TJob& job, std::optional<std::string_view> stored) const {
    TAheadFile result;
    try {
        if (job.Error)
            std::rethrow_exception(job.Error);
        result.Content = Unpack(FPBF, job.Span, job.File->Size, stored);
    } catch (...) {
        result.Error = std::current_exception();
        return result;
    }
    if (job.Write && result.Content)
        WriteInFreePlace(*FTarget, *job.File, result);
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
            TJob job{&FFiles[index], {}, FMayWrite[index], nullptr};
            // Locating the data reads shared state of the archive object: done here, not on a worker.
            try {
                job.Span = FPBF.DataSpan(*job.File);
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
                                  const TStoredRuns runs = StoredRuns(jobs);
                                  for (std::size_t i = 0; i < jobs.size(); ++i)
                                      target->Files[i] = UnpackAndWrite(jobs[i], runs.Of[i]);
                              })
                              .share();
        } catch (...) {
            for (TAheadFile& file : batch->Files)
                file.Error = std::current_exception();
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
    while (next.Batch->Done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        poll();
    return std::move(next.Batch->Files[next.Slot]);
}

} // namespace vk
