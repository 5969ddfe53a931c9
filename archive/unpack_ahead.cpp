#include "archive/unpack_ahead.h"

#include <unistd.h>
#include <unordered_map>

namespace vk {

namespace {

// Unpacked size up to which a file is read whole ahead; larger ones stream to their target.
constexpr std::int64_t kAheadFileLimit = 2 << 20;
constexpr std::size_t kAheadFiles = 64;
constexpr std::int64_t kAheadBytes = 24 << 20;

// A record's size and its packed data can disagree in a damaged archive: stop holding the
// content in memory past the record's size and let the writer stream it instead.
struct TBeyondSize {};

std::optional<std::string> Unpack(const TPBF& pbf, const TDataSpan& span, std::int64_t size) {
    if (std::optional<std::string> whole = pbf.ReadSpanWhole(span, size))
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
        key += part + '/';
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
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto parts = Place(files[i].Name, FTarget->KeepPaths);
            if (!parts)
                continue;
            const auto [at, inserted] = first.emplace(PlaceKey(*parts), i);
            FMayWrite[i] = inserted;
            FMayWrite[at->second] = FMayWrite[at->second] && inserted;
        }
    }
    Fill();
}

TUnpackAhead::~TUnpackAhead() {
    for (std::future<TAheadFile>& pending : FWindow) {
        try {
            const TAheadFile file = pending.get();
            if (file.Written)
                ::unlinkat(file.Folder->get(), file.Name.c_str(), 0);
        } catch (...) {
        }
    }
}

void TUnpackAhead::Fill() {
    while (FNext < FFiles.size() && FWindow.size() < kAheadFiles && FWindowBytes < kAheadBytes) {
        const std::size_t index = FNext++;
        const TEffectiveFile& file = FFiles[index];
        if (!Ahead(file)) {
            std::promise<TAheadFile> streamed;
            streamed.set_value({});
            FWindow.push_back(streamed.get_future());
            continue;
        }
        FWindowBytes += file.Size;
        try {
            // Locating the data reads shared state of the archive object: done here, not on a worker.
            FWindow.push_back(FPool.Submit([this, &file, span = FPBF.DataSpan(file), write = FMayWrite[index]] {
                TAheadFile result;
                try {
                    result.Content = Unpack(FPBF, span, file.Size);
                } catch (...) {
                    result.Error = std::current_exception();
                    return result;
                }
                if (write && result.Content)
                    WriteInFreePlace(*FTarget, file, result);
                return result;
            }));
        } catch (...) {
            TAheadFile failed;
            failed.Error = std::current_exception();
            std::promise<TAheadFile> done;
            done.set_value(std::move(failed));
            FWindow.push_back(done.get_future());
        }
    }
}

TAheadFile TUnpackAhead::Take(const std::function<void()>& poll) {
    std::future<TAheadFile> next = std::move(FWindow.front());
    FWindow.pop_front();
    const TEffectiveFile& file = FFiles[FTaken++];
    if (Ahead(file))
        FWindowBytes -= file.Size;
    Fill();
    return WaitPolling(next, poll);
}

} // namespace vk
