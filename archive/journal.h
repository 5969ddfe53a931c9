#pragma once

#include "archive/archive_io.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk {

// The undo record of one in-place change of an archive. Before the first byte of the archive
// changes, the old bytes of the range about to be overwritten and of the first sector (the
// header) are saved with a checksum into "<archive>-journal" and made durable; removing the
// journal is the commit. An archive found with a valid journal beside it is rolled back to its
// old state; a journal that fails its checksum was never complete, so the archive was not
// touched and it is discarded. Saved ranges are whole 512-byte sectors, so that a sector torn
// by a power cut never takes old bytes with it that the journal does not hold.
class TJournal {
public:
    // Saves the archive's bytes [from, to), the header's sector, and the archive's size.
    static std::unique_ptr<TJournal> Begin(TFileSystem& fs, std::string path, TFileHandle& archive, std::int64_t from,
                                           std::int64_t to);
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Makes the change final by removing the journal. Once it is gone nothing can be rolled back.
    void Commit();
    // Puts the old bytes back and removes the journal. When this fails the journal stays for
    // the next open to finish the job.
    void Rollback(TFileHandle& archive);

    // Rolls back a leftover journal (true) or discards an incomplete one (false); nothing to do
    // when there is none. A journal that cannot be read is an error, never a reason to discard it.
    static bool Recover(TFileSystem& fs, const std::string& path, TFileHandle& archive);
    // A read-only view of the archive as it was before the change a valid leftover journal
    // describes; `archive` itself when there is no valid journal.
    static std::unique_ptr<TFileHandle> SnapshotView(TFileSystem& fs, const std::string& path,
                                                     std::unique_ptr<TFileHandle> archive);
    // Whether a journal beside the archive would roll it back (its checksum holds).
    enum class TState { None, Incomplete, Valid };
    static TState Inspect(TFileSystem& fs, const std::string& path);

private:
    struct Record;
    TJournal(TFileSystem& fs, std::string path);
    static TState Load(TFileSystem& fs, const std::string& path, Record& record);
    static void Apply(const Record& record, TFileHandle& archive);

    TFileSystem& FFileSystem;
    std::string FPath;
    std::unique_ptr<Record> FRecord;
};

} // namespace vk
