#pragma once

// An in-memory file system for crash and fault tests of the archive. It counts every call, can
// kill the "process" after call k, fail call k (once or from then on) with the error a real disk
// gives, and simulate a power cut: what was not synced is kept, lost or torn sector by sector,
// and folder changes not yet synced survive only up to some point. Counting needs one thread:
// it serves the writing operations, not restore runs (which read on several).

#include "archive/archive_io.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vk::test {

// Thrown by every call once the process is dead; never caught by the engine as an error.
struct TKilled {};

enum class TFault {
    Eio,        // any call fails
    Enospc,     // calls that allocate or write fail
    ShortWrite, // a write puts down half of its bytes, then fails
    FsyncFails, // syncs of files and folders fail; the data stays unsynced
};

const char* FaultName(TFault fault);

class TFaultFileSystem final : public TFileSystem {
public:
    TFaultFileSystem();
    ~TFaultFileSystem() override;
    // A copy holds the same names and bytes (durable and not) but no open handles or faults.
    TFaultFileSystem(const TFaultFileSystem& other);
    TFaultFileSystem& operator=(const TFaultFileSystem&) = delete;

    // Counted calls since the last reset.
    std::int64_t Calls() const { return FCalls; }
    void ResetCalls() { FCalls = 0; }
    // Calls after the k-th one kill the process.
    void KillAfter(std::int64_t k);
    // The k-th call (counted from now) fails; with `persistent` every later one of its kind too.
    void FailAt(std::int64_t k, TFault fault, bool persistent);
    // No more faults; the process goes on.
    void Heal() { FFailAt = 0; }
    // A new process on the same disk: no faults, no locks, the counter restarted.
    void Restart();
    // A power cut: every file falls back to its synced bytes plus, decided by `seed`, some of the
    // unsynced writes, each 512-byte sector of them kept, lost or filled with garbage; folder
    // changes survive up to a point also decided by `seed`. Seed 0 keeps everything, seed 1
    // loses everything unsynced. Then Restart().
    void PowerCut(std::uint32_t seed);

    // Direct access for setting up and checking, not counted, no faults.
    void Put(const std::string& path, const std::string& bytes);
    std::optional<std::string> Get(const std::string& path) const;
    std::vector<std::string> Names() const;

    std::unique_ptr<TFileHandle> Open(const std::string& path, TOpenMode mode, int* error = nullptr) override;
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
    void SyncFolder(const std::string& folder) override;

    struct TNode;
    enum class TCall { Read, Write, Sync, Other };
    // Counts a call; throws TKilled when the process is dead; true when this call must fail.
    bool Step(TCall call, TFault* fault = nullptr);

private:
    struct TFolderChange {
        std::string Path;           // the name that changes
        std::shared_ptr<TNode> Now; // what it names afterwards; null: removed
    };

    std::map<std::string, std::shared_ptr<TNode>> FNames;   // as the running process sees them
    std::map<std::string, std::shared_ptr<TNode>> FDurable; // as the disk holds them for sure
    std::vector<TFolderChange> FChanges;                    // not yet synced, in order
    std::int64_t FCalls = 0;
    std::int64_t FKillAfter = -1;
    bool FDead = false;
    std::int64_t FFailAt = 0;
    TFault FFault = TFault::Eio;
    bool FPersistent = false;
    std::uint64_t FGeneration = 0; // handles of an earlier process lose their locks
};

} // namespace vk::test
