#pragma once

// The second half of a backup: the new restore point's block, streamed into the archive through
// the writer of the change it belongs to (TPBF::Update). Workers read and pack small files ahead
// of the writer within a bounded window; a large file is streamed in pieces packed side by side.

#include "archive/backup_scan.h"
#include "archive/pbf.h"
#include "support/progress.h"
#include "support/workpool.h"

#include <cstdint>
#include <string>

namespace vk {

class TBlockWriter {
public:
    TBlockWriter(TWorkPool& pool, TProgress& progress, bool hash, std::uint8_t compression)
        : FPool(pool), FProgress(progress), FHash(hash), FCompression(compression) {}

    // Writes the block at point.Position: its header, the packed description and name list,
    // the data sizes, a record per file to store, then the references. Fills point.DataSizes
    // and point.BlockSize. Each name goes to `stored`, or to `unreadable` when the file no
    // longer gives what the scan found (it is kept as empty).
    void Write(TPoint& point, const TWriteAt& writeAt, const std::string& packedDescription,
               const std::string& packedList, const TBackupScan& scan, TStringList& stored,
               std::vector<TLeftOutFile>& unreadable);

private:
    void StoreFiles(TPoint& point, const TBackupScan& scan, TStringList& stored, std::vector<TLeftOutFile>& unreadable);
    TFileEntry EntryFor(const TFileToBackup& file, bool stored, const TMD5Digest& digest) const;
    void StorePacked(const TFileToBackup& file, bool ok, const std::string& data, const TMD5Digest& digest);
    bool StoreStreamed(const TFileToBackup& file, const TScanEntry& source, std::int64_t& dataLength);
    bool StreamContent(const TFileToBackup& file, const TScanEntry& source, TMD5Digest& digest);
    void Put(const void* data, std::size_t size);
    void Flush();

    TWorkPool& FPool;
    TProgress& FProgress;
    const bool FHash;
    const std::uint8_t FCompression;
    TWriteAt FWriteAt;
    std::int64_t FAt = 0; // where the buffered bytes go
    std::string FBuffer;
};

} // namespace vk
