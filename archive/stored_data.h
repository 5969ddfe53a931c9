#pragma once

#include "support/progress.h"
#include "support/scratch.h"
#include "support/zlib_pack.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vk {

class TPBF;

// A stored file's data as the archive holds it (TPBF::StoredData): where it lies, whether it is
// packed, and the ways to read it. For readers that take the reading apart, such as the restore's
// read-ahead, which reads neighbouring records with one call (TPBF::ReadStored) and unpacks them
// on other threads. Reading changes nothing: any number of threads may read at once.
class TStoredData {
public:
    TStoredData() = default;
    TStoredData(const TPBF& archive, std::int64_t at, std::int64_t length, bool packed)
        : FArchive(&archive), FAt(at), FLength(length), FPacked(packed) {}

    std::int64_t At() const { return FAt; }
    std::int64_t Length() const { return FLength; }
    bool Packed() const { return FPacked; }

    // The data's Length() bytes as they lie in the archive.
    void ReadStoredBytes(void* buffer) const;
    // Streams the unpacked content to a sink in bounded pieces.
    void ReadTo(const ByteSink& sink, TProgress* progress = nullptr) const;
    // Whether the content may be taken whole with UnpackWhole at all (no read).
    bool MayTakeWhole(std::int64_t limit) const;
    // The content from `stored`, the data's bytes, unpacked into `out`: at most `limit` bytes and
    // unpacked soundly to its stated length; nothing otherwise, and ReadTo then decides what the
    // data gives. Data stored unpacked comes back as `stored` itself.
    std::optional<std::string_view> UnpackWhole(std::string_view stored, std::int64_t limit, TScratch& out) const;

private:
    const TPBF* FArchive = nullptr;
    std::int64_t FAt = 0;
    std::int64_t FLength = 0;
    bool FPacked = false;
};

} // namespace vk
