#include "archive/unpack_ahead.h"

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

} // namespace

TUnpackAhead::TUnpackAhead(const TPBF& pbf, const std::vector<TEffectiveFile>& files) : FPBF(pbf), FFiles(files) {
    Fill();
}

void TUnpackAhead::Fill() {
    while (FNext < FFiles.size() && FWindow.size() < kAheadFiles && FWindowBytes < kAheadBytes) {
        const TEffectiveFile& file = FFiles[FNext++];
        if (!Ahead(file)) {
            std::promise<std::optional<std::string>> streamed;
            streamed.set_value(std::nullopt);
            FWindow.push_back(streamed.get_future());
            continue;
        }
        FWindowBytes += file.Size;
        try {
            // Locating the data reads shared state of the archive object: done here, not on a worker.
            FWindow.push_back(FPool.Submit(
                [this, span = FPBF.DataSpan(file), size = file.Size] { return Unpack(FPBF, span, size); }));
        } catch (...) {
            std::promise<std::optional<std::string>> failed;
            failed.set_exception(std::current_exception());
            FWindow.push_back(failed.get_future());
        }
    }
}

std::future<std::optional<std::string>> TUnpackAhead::Next() {
    std::future<std::optional<std::string>> next = std::move(FWindow.front());
    FWindow.pop_front();
    const TEffectiveFile& file = FFiles[FTaken++];
    if (Ahead(file))
        FWindowBytes -= file.Size;
    Fill();
    return next;
}

std::optional<std::string> TUnpackAhead::Take(const std::function<void()>& poll) {
    std::future<std::optional<std::string>> next = Next();
    return WaitPolling(next, poll);
}

void TUnpackAhead::Skip() {
    Next();
}

} // namespace vk
