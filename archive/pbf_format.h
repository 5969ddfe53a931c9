#pragma once

// The values in this file are the file format: archives written by earlier versions and by other
// builds rely on every offset, size, flag and limit here. They must not change; a new meaning
// goes only into bytes or bits no earlier writer sets.
//
// The project backup file (.pbf): every byte of the layout. All integers little-endian.
//
//   offset 0           archive header, 32 bytes
//   offset 32          restore point blocks, oldest first, each BlockSize bytes
//   PointsEnd          property section: name, folder, packed description, packed masks,
//                      packed folders (lengths in the archive header)
//   after properties   ToDo section: int32 N; if N > 0: int32 L, L bytes of packed text
//                      (N escaped texts, then N categories), N x (int32 DonePoint, int32 Color)
//   after ToDo         dead bytes, ignored
//
// A restore point block: 32-byte point header, packed description, packed name list,
// NewCount x int32 data sizes, NewCount x (32-byte file entry + packed data), RefCount x
// 4-byte reference (uint16 PointIndex, uint16 FileIndex).

#include "support/md5.h"
#include "support/zlib_pack.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

inline constexpr std::size_t kArchiveHeaderSize = 32;
inline constexpr std::size_t kPointHeaderSize = 32;
inline constexpr std::size_t kFileEntrySize = 32;
inline constexpr std::size_t kReferenceSize = 4;
inline constexpr std::size_t kDataSizeEntrySize = 4;
inline constexpr std::size_t kToDoItemTrailerSize = 8; // DonePoint + Color

inline constexpr char kSignature[3] = {'P', 'B', 'F'};
inline constexpr std::uint8_t pfCompareByHash = 1;

inline constexpr std::uint8_t kCompressionNone = 0;
inline constexpr std::uint8_t kCompressionZlib = 1;

// Limits of the fields that hold lengths and counts.
inline constexpr std::int64_t kMaxArchiveSize = INT32_MAX;
inline constexpr std::size_t kMaxNameLength = UINT8_MAX;
inline constexpr std::size_t kMaxShortLength = UINT16_MAX; // folder, packed description, lists
inline constexpr std::size_t kMaxFilesPerPoint = UINT16_MAX;
inline constexpr std::int64_t kMaxFileSize = INT32_MAX;
inline constexpr const char* kArchiveTooLarge =
    "The archive would grow beyond 2 GB (2147483647 bytes); nothing was changed.";

// File attributes kept in an entry (low 8 bits).
inline constexpr std::int32_t faReadOnly = 0x01;
inline constexpr std::int32_t faHidden = 0x02;
inline constexpr std::int32_t faSystem = 0x04;
inline constexpr std::int32_t faPrivate = 0x08; // neither group nor others may read it; never set by Windows
inline constexpr std::int32_t faSymLink = 0x10; // content is the link's target; never set by Windows
inline constexpr std::int32_t faArchive = 0x20;
inline constexpr std::int32_t faExecutable = 0x40; // the owner may execute it; never set by Windows
inline constexpr std::int32_t faNormal = 0x80;

// The archive header.
struct TArchiveHeader {
    char Signature[3] = {'P', 'B', 'F'};
    std::uint8_t Flags = 0;
    std::uint8_t Compression = 0;
    std::uint8_t NameLength = 0;
    std::uint16_t DescriptionLength = 0; // packed project description
    std::uint16_t FolderLength = 0;
    std::uint8_t Reserved1[6] = {};
    double Created = 0;              // day-count date
    std::uint16_t MasksLength = 0;   // packed exclude-mask list
    std::uint16_t FoldersLength = 0; // packed excluded-folder list
    std::uint16_t PointCount = 0;
    std::uint8_t Reserved2[2] = {};
};

struct TVersion {
    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
    std::uint8_t Release = 0;
    std::uint16_t Build = 0;
    bool operator==(const TVersion&) const = default;
};

// The first 32 bytes of every restore point block.
struct TPointHeader {
    std::int32_t BlockSize = 0; // the whole block, this header included
    std::uint8_t Padding1[4] = {};
    double Date = 0; // day-count date
    TVersion Version;
    std::uint8_t Padding2 = 0; // between Release and Build
    std::uint16_t NewCount = 0;
    std::uint16_t RefCount = 0;
    std::uint16_t DescriptionLength = 0; // packed
    std::int32_t ListLength = 0;         // packed name list
};

// The 32-byte file entry in front of each stored file's packed data.
struct TFileEntry {
    double FileDate = 0;         // day-count date, even seconds
    std::int32_t Attributes = 0; // low 8 bits
    std::int32_t Size = 0;       // bytes before packing
    TMD5Digest Digest{};         // zero unless the archive compares by hash
};

struct TFileReference {
    std::uint16_t PointIndex = 0;
    std::uint16_t FileIndex = 0;
};

// Where things lie, in 64-bit sizes: sums of lengths and counts read from the file cannot
// overflow, and a caller compares them with what the file can hold before trusting them.
inline constexpr std::int64_t kFirstBlockAt = kArchiveHeaderSize;
// The least room `count` restore point blocks take (their headers).
constexpr std::int64_t PointHeadersSize(std::int64_t count) {
    return static_cast<std::int64_t>(kPointHeaderSize) * count;
}
constexpr std::int64_t DataSizesSize(std::int64_t newCount) {
    return static_cast<std::int64_t>(kDataSizeEntrySize) * newCount;
}
constexpr std::int64_t ReferencesSize(std::int64_t refCount) {
    return static_cast<std::int64_t>(kReferenceSize) * refCount;
}
// A stored file's record: its entry, then `dataSize` bytes of (packed) data.
constexpr std::int64_t RecordSize(std::int64_t dataSize) {
    return static_cast<std::int64_t>(kFileEntrySize) + dataSize;
}
// Where a record's data starts, from the record's start.
inline constexpr std::int64_t kRecordDataAt = kFileEntrySize;
// Within a block: where the data-size table starts, then where the first record starts.
constexpr std::int64_t DataSizesAt(const TPointHeader& point) {
    return static_cast<std::int64_t>(kPointHeaderSize) + point.DescriptionLength + point.ListLength;
}
constexpr std::int64_t RecordsAt(const TPointHeader& point) {
    return DataSizesAt(point) + DataSizesSize(point.NewCount);
}
// The whole block for these stored data sizes: the size BlockSize must give.
std::int64_t BlockContentSize(const TPointHeader& point, const std::vector<std::int32_t>& dataSizes);
// The property section: name, folder, packed description, masks and folders.
constexpr std::int64_t PropertiesSize(const TArchiveHeader& header) {
    return std::int64_t{header.NameLength} + header.FolderLength + header.DescriptionLength + header.MasksLength +
           header.FoldersLength;
}
// The ToDo section: the item count, and with items the packed text's length, the text and the
// trailers.
constexpr std::int64_t ToDoTrailersSize(std::int64_t count) {
    return static_cast<std::int64_t>(kToDoItemTrailerSize) * count;
}
inline constexpr std::int64_t kToDoCountSize = 4;
inline constexpr std::int64_t kToDoTextAt = 8; // from the section's start, after count and length
constexpr std::int64_t ToDoSectionSize(std::int64_t count, std::int64_t packedLength) {
    return count <= 0 ? kToDoCountSize : kToDoTextAt + packedLength + ToDoTrailersSize(count);
}
// How long each unpacked text may be. A packed text's length prefix is only a claim: one past its
// bound, or past what deflate can give from the packed bytes (kMaxInflateRatio), means a damaged
// archive, and unpacking never goes beyond it. The writer refuses texts past these bounds, so that
// whatever it writes reads back.
inline constexpr std::int64_t kMaxStoredNameLength = 4096; // PATH_MAX: a relative name, in bytes
inline constexpr std::int64_t kListLineBreakLength = 2;    // CR LF after every entry
// A name list holds NewCount names.
constexpr std::int64_t MaxNameListLength(std::int64_t newCount) {
    return newCount * (kMaxStoredNameLength + kListLineBreakLength);
}
// A restore point's or the project's description: typed text, far below what 65535 packed bytes
// could claim.
inline constexpr std::int64_t kMaxDescriptionLength = std::int64_t{1} << 20;
// The exclude masks, and the excluded folders: a list each.
inline constexpr std::int64_t kMaxExclusionListLength = std::int64_t{256} << 10;
// A ToDo item's escaped text and category, with their line breaks.
inline constexpr std::int64_t kMaxToDoItemLength = std::int64_t{64} << 10;
constexpr std::int64_t MaxToDoTextLength(std::int64_t count) {
    return count * kMaxToDoItemLength;
}
// Stored data shorter than this is kept as it is even in a packed archive.
constexpr bool IsPackedData(std::uint8_t compression, std::int64_t storedLength) {
    return compression != kCompressionNone && storedLength >= static_cast<std::int64_t>(kMinPackedLength);
}

void EncodeArchiveHeader(const TArchiveHeader& h, std::uint8_t out[kArchiveHeaderSize]);
TArchiveHeader DecodeArchiveHeader(const std::uint8_t in[kArchiveHeaderSize]);
void EncodePointHeader(const TPointHeader& h, std::uint8_t out[kPointHeaderSize]);
TPointHeader DecodePointHeader(const std::uint8_t in[kPointHeaderSize]);
void EncodeFileEntry(const TFileEntry& e, std::uint8_t out[kFileEntrySize]);
TFileEntry DecodeFileEntry(const std::uint8_t in[kFileEntrySize]);
void EncodeReference(const TFileReference& r, std::uint8_t out[kReferenceSize]);
TFileReference DecodeReference(const std::uint8_t in[kReferenceSize]);

} // namespace vk
