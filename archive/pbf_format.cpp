/*
 * Turns the archive's fixed-size records into bytes and back, one field at a time at explicit
 * offsets, so compiler padding and host byte order never reach the file. Each Encode function has
 * a Decode twin using the same offsets; change the two together. Decoding checks nothing:
 * signature, lengths and counts come back as read, and judging them is left to the caller.
 * BlockContentSize adds up the size a block's parts require.
 */
#include "archive/pbf_format.h"

#include "support/lebytes.h"

#include <cstring>

namespace vk {

void EncodeArchiveHeader(const TArchiveHeader& h, std::uint8_t out[kArchiveHeaderSize]) {
    std::memcpy(out, h.Signature, 3);
    out[3] = h.Flags;
    out[4] = h.Compression;
    out[5] = h.NameLength;
    StoreLe16(out + 6, h.DescriptionLength);
    StoreLe16(out + 8, h.FolderLength);
    // Reserved bytes are carried both ways, so decoding a header and encoding it again keeps
    // whatever they held.
    std::memcpy(out + 10, h.Reserved1, 6);
    StoreLeDouble(out + 16, h.Created);
    StoreLe16(out + 24, h.MasksLength);
    StoreLe16(out + 26, h.FoldersLength);
    StoreLe16(out + 28, h.PointCount);
    std::memcpy(out + 30, h.Reserved2, 2);
}

TArchiveHeader DecodeArchiveHeader(const std::uint8_t in[kArchiveHeaderSize]) {
    TArchiveHeader h;
    std::memcpy(h.Signature, in, 3);
    h.Flags = in[3];
    h.Compression = in[4];
    h.NameLength = in[5];
    h.DescriptionLength = LoadLe16(in + 6);
    h.FolderLength = LoadLe16(in + 8);
    std::memcpy(h.Reserved1, in + 10, 6);
    h.Created = LoadLeDouble(in + 16);
    h.MasksLength = LoadLe16(in + 24);
    h.FoldersLength = LoadLe16(in + 26);
    h.PointCount = LoadLe16(in + 28);
    std::memcpy(h.Reserved2, in + 30, 2);
    return h;
}

void EncodePointHeader(const TPointHeader& h, std::uint8_t out[kPointHeaderSize]) {
    StoreLe32(out, static_cast<std::uint32_t>(h.BlockSize));
    std::memcpy(out + 4, h.Padding1, 4);
    StoreLeDouble(out + 8, h.Date);
    out[16] = h.Version.Major;
    out[17] = h.Version.Minor;
    out[18] = h.Version.Release;
    out[19] = h.Padding2;
    // Build follows the padding byte at 19, so the version's four fields are not contiguous in the
    // file.
    StoreLe16(out + 20, h.Version.Build);
    StoreLe16(out + 22, h.NewCount);
    StoreLe16(out + 24, h.RefCount);
    StoreLe16(out + 26, h.DescriptionLength);
    StoreLe32(out + 28, static_cast<std::uint32_t>(h.ListLength));
}

TPointHeader DecodePointHeader(const std::uint8_t in[kPointHeaderSize]) {
    TPointHeader h;
    // The cast keeps the bit pattern: bytes FF FF FF FF give -1, so a damaged size can be negative
    // here.
    h.BlockSize = static_cast<std::int32_t>(LoadLe32(in));
    std::memcpy(h.Padding1, in + 4, 4);
    h.Date = LoadLeDouble(in + 8);
    h.Version.Major = in[16];
    h.Version.Minor = in[17];
    h.Version.Release = in[18];
    h.Padding2 = in[19];
    h.Version.Build = LoadLe16(in + 20);
    h.NewCount = LoadLe16(in + 22);
    h.RefCount = LoadLe16(in + 24);
    h.DescriptionLength = LoadLe16(in + 26);
    h.ListLength = static_cast<std::int32_t>(LoadLe32(in + 28));
    return h;
}

void EncodeFileEntry(const TFileEntry& e, std::uint8_t out[kFileEntrySize]) {
    StoreLeDouble(out, e.FileDate);
    StoreLe32(out + 8, static_cast<std::uint32_t>(e.Attributes));
    StoreLe32(out + 12, static_cast<std::uint32_t>(e.Size));
    std::memcpy(out + 16, e.Digest.data(), 16);
}

TFileEntry DecodeFileEntry(const std::uint8_t in[kFileEntrySize]) {
    TFileEntry e;
    e.FileDate = LoadLeDouble(in);
    e.Attributes = static_cast<std::int32_t>(LoadLe32(in + 8));
    e.Size = static_cast<std::int32_t>(LoadLe32(in + 12));
    std::memcpy(e.Digest.data(), in + 16, 16);
    return e;
}

void EncodeReference(const TFileReference& r, std::uint8_t out[kReferenceSize]) {
    StoreLe16(out, r.PointIndex);
    StoreLe16(out + 2, r.FileIndex);
}

TFileReference DecodeReference(const std::uint8_t in[kReferenceSize]) {
    // Braces fill the members in declaration order, so PointIndex must stay declared before
    // FileIndex.
    return {LoadLe16(in), LoadLe16(in + 2)};
}

// dataSizes must hold NewCount elements, as the size table is counted from the header but the
// records from the vector. With description 10, list 20, two files of 100 and 50 bytes and one
// reference: 70 + 4 + 132 + 82 = 288.
std::int64_t BlockContentSize(const TPointHeader& point, const std::vector<std::int32_t>& dataSizes) {
    std::int64_t size = RecordsAt(point) + ReferencesSize(point.RefCount);
    for (std::int32_t dataSize : dataSizes)
        size += RecordSize(dataSize);
    return size;
}

} // namespace vk
