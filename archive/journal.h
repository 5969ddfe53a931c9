#pragma once

#include "archive/archive_io.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk {

// The undo record of one in-place change of an archive. Before the first byte of the archive
// changes, the old header and the old bytes of the range about to be overwritten are saved with
// a checksum into "<archive>-journal" and made durable; removing the journal is the commit. An
// archive found with a valid journal beside it is rolled back to its old state; a journal that
// fails its checksum was never complete, so the archive was not touched and it is discarded.
class TJournal {
public:
    // Saves the archive's header and its bytes [from, min(to, size)) and its size.
    static std::unique_ptr<TJournal> Begin(TFileSystem& fs, std::string path, TFileHandle& archive, std::int64_t from,
                                           std::int64_t to);
    ~TJournal();
    TJournal(const TJournal&) = delete;
    TJournal& operator=(const TJournal&) = delete;

    // Makes the change final: the journal is removed and its removal made durable.
    void Commit();
    // Puts the old bytes back and removes the journal. When this fails the journal stays for
    // the next open to finish the job.
    void Rollback(TFileHandle& archive);

    // Rolls back a leftover journal (true) or discards an incomplete one (false); nothing to do
    // when there is none.
    static bool Recover(TFileSystem& fs, const std::string& path, TFileHandle& archive);
    // A read-only view of the archive as it was before the change a valid leftover journal
    // describes; `archive` itself when there is no valid journal.
    static std::unique_ptr<TFileHandle> SnapshotView(TFileSystem& fs, const std::string& path,
                                                     std::unique_ptr<TFileHandle> archive);

private:
    struct Record;
    TJournal(TFileSystem& fs, std::string path);
    static bool Load(TFileSystem& fs, const std::string& path, Record& record);
    static void Apply(const Record& record, TFileHandle& archive);

    TFileSystem& FFileSystem;
    std::string FPath;
    std::unique_ptr<Record> FRecord;
};

} // namespace vk
