/*
 * Simulates a file system in memory whose calls can fail, kill the program, or lose unsynced work
 * in a power cut. Operations on handles and names first pass through Step, which counts them and
 * decides between success, a fault and TKilled. FNames and a node's Data are what the program
 * sees; FDurable and Durable are what a power cut cannot take. FChanges and Pending list the steps
 * between the two in order. Sync settles a file's bytes and SyncFolder the names, so a new file
 * needs both. PowerCut rebuilds everything from the durable side plus a part of those lists chosen
 * by the seed.
 */
#include "fault_fs.h"

#include "support/errors.h"
#include "support/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace vk::test {

namespace {

// The unit in which a power cut keeps, loses or tears a write.
constexpr std::int64_t kSector = 512;

// One write or truncation that no sync has covered yet.
struct TPending {
    bool Truncate = false;
    std::int64_t Offset = 0; // or the new size
    std::string Bytes;
};

// Grows the data with zeros up to the write, so when a lost sector lies before a kept one beyond
// the old end, the gap reads as zeros.
void WriteInto(std::string& data, std::int64_t offset, const char* bytes, std::size_t size) {
    const auto end = static_cast<std::size_t>(offset) + size;
    if (data.size() < end)
        data.resize(end, '\0');
    std::memcpy(data.data() + offset, bytes, size);
}

} // namespace

const char* FaultName(TFault fault) {
    switch (fault) {
    case TFault::Eio:
        return "EIO";
    case TFault::Enospc:
        return "ENOSPC";
    case TFault::ShortWrite:
        return "short write";
    case TFault::FsyncFails:
        return "failing fsync";
    }
    return "?";
}

// The content of a file, apart from its names. Handles and name tables share it, so an open handle
// goes on working after its file is renamed or removed.
struct TFaultFileSystem::TNode {
    std::string Data;    // what reads see
    std::string Durable; // what survives any power cut
    std::vector<TPending> Pending;
    // The handle holding the lock, used only for comparison. It counts only while LockGeneration
    // matches the handle that asks.
    const void* LockedBy = nullptr;
    std::uint64_t LockGeneration = 0;

    void Synced() {
        Durable = Data;
        Pending.clear();
    }

    // The bytes after a power cut.
    std::string AfterPowerCut(std::mt19937& random, std::uint32_t seed) const {
        // Replays the unsynced operations in order on the durable bytes. Seed 0 applies them all,
        // seed 1 none, and any other seed draws the fate of each truncation and each sector.
        std::string disk = Durable;
        for (const TPending& op : Pending) {
            if (op.Truncate) {
                if (seed == 0 || (seed != 1 && random() % 2 == 0))
                    disk.resize(static_cast<std::size_t>(op.Offset), '\0');
                continue;
            }
            const std::int64_t end = op.Offset + static_cast<std::int64_t>(op.Bytes.size());
            // Starts at the sector boundary at or below the write. A write of 1000 bytes at 300 is
            // split into 300-512, 512-1024 and 1024-1300, each with its own fate.
            for (std::int64_t sector = op.Offset / kSector * kSector; sector < end; sector += kSector) {
                // 0 means written, 1 lost and 2 torn.
                const unsigned fate = seed == 0 ? 0 : seed == 1 ? 1 : random() % 3;
                const std::int64_t from = std::max(sector, op.Offset);
                const std::int64_t to = std::min(sector + kSector, end);
                if (fate == 0) {
                    WriteInto(disk, from, op.Bytes.data() + (from - op.Offset), static_cast<std::size_t>(to - from));
                } else if (fate == 2) {
                    // A torn sector: everything in it that the disk holds or was to hold is garbage.
                    const std::int64_t last =
                        std::min(sector + kSector, std::max(to, static_cast<std::int64_t>(disk.size())));
                    // Garbage starts at the sector's beginning, not at the write's, so
                    // neighbouring bytes that were synced long ago are hit too.
                    std::string garbage(static_cast<std::size_t>(last - sector), '\0');
                    for (char& c : garbage)
                        c = static_cast<char>(random());
                    WriteInto(disk, sector, garbage.data(), garbage.size());
                }
            }
        }
        return disk;
    }
};

namespace {

// An open file: keeps its node alive, but refers to the file system, which must outlive the calls
// made on it.
class FaultFile final : public TFileHandle {
public:
    FaultFile(TFaultFileSystem& fs, std::shared_ptr<TFaultFileSystem::TNode> node, bool writable,
              std::uint64_t generation)
        : FFs(fs), FNode(std::move(node)), FWritable(writable), FGeneration(generation) {}
    ~FaultFile() override {
        // Gives up the lock only when this handle holds it; another handle's lock on the same node
        // stays.
        if (FNode->LockedBy == this)
            FNode->LockedBy = nullptr;
    }

    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        if (FFs.Step(TFaultFileSystem::TCall::Read))
            throw StreamReadError();
        const std::string& data = FNode->Data;
        if (offset < 0 || static_cast<std::size_t>(offset) >= data.size())
            return 0;
        const std::size_t n = std::min(size, data.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, data.data() + offset, n);
        return n;
    }

    void WriteAt(const void* data, std::size_t size, std::int64_t offset) override {
        TFault fault{};
        // Asked before the check for a writable handle, so a refused write counts as a call too.
        const bool fail = FFs.Step(TFaultFileSystem::TCall::Write, &fault);
        if (!FWritable)
            throw StreamWriteError();
        if (fail && fault != TFault::ShortWrite)
            throw StreamWriteError();
        // A short write stores the first half and then still throws: of 1000 bytes, 500 are
        // visible and pending. Callers must expect changed data after the error.
        const std::size_t put = fail ? size / 2 : size;
        const auto bytes = static_cast<const char*>(data);
        WriteInto(FNode->Data, offset, bytes, put);
        FNode->Pending.push_back({false, offset, std::string(bytes, put)});
        if (fail)
            throw StreamWriteError();
    }

    std::int64_t Size() override {
        if (FFs.Step(TFaultFileSystem::TCall::Read))
            throw StreamReadError();
        return static_cast<std::int64_t>(FNode->Data.size());
    }

    void Truncate(std::int64_t size) override {
        if (FFs.Step(TFaultFileSystem::TCall::Write) || !FWritable)
            throw StreamWriteError();
        FNode->Data.resize(static_cast<std::size_t>(size), '\0');
        FNode->Pending.push_back({true, size, {}});
    }

    // Makes the file's bytes durable but not its name: without SyncFolder a power cut can still
    // drop a newly created file.
    void Sync() override {
        if (FFs.Step(TFaultFileSystem::TCall::Sync))
            throw StreamWriteError();
        FNode->Synced();
    }

    bool TryLockExclusive() override {
        // The result is ignored, so planned faults never refuse a lock, but the call counts and
        // may be the one at which the program is killed.
        FFs.Step(TFaultFileSystem::TCall::Other);
        // Locks of a killed process went with it.
        if (FNode->LockedBy && FNode->LockedBy != this && FNode->LockGeneration == FGeneration)
            return false;
        FNode->LockedBy = this;
        FNode->LockGeneration = FGeneration;
        return true;
    }

private:
    TFaultFileSystem& FFs;
    std::shared_ptr<TFaultFileSystem::TNode> FNode;
    bool FWritable;
    std::uint64_t FGeneration;
};

} // namespace

TFaultFileSystem::TFaultFileSystem() = default;
TFaultFileSystem::~TFaultFileSystem() = default;

// Copies the files with their unsynced changes, so that one state can be tried with several power
// cuts. Call counts and planned faults are not carried over.
TFaultFileSystem::TFaultFileSystem(const TFaultFileSystem& other) : TFileSystem() {
    // Nodes are shared between names; copy each once.
    std::map<const TNode*, std::shared_ptr<TNode>> copies;
    auto copy = [&](const std::shared_ptr<TNode>& node) -> std::shared_ptr<TNode> {
        if (!node)
            return nullptr;
        // A node reached by a name, a durable name and a change must stay one node in the copy
        // too; otherwise a write through the name would miss the others.
        auto& slot = copies[node.get()];
        if (!slot) {
            slot = std::make_shared<TNode>(*node);
            // The holder is a handle of the other file system, which would never release the lock
            // here.
            slot->LockedBy = nullptr;
        }
        return slot;
    };
    for (const auto& [name, node] : other.FNames)
        FNames[name] = copy(node);
    for (const auto& [name, node] : other.FDurable)
        FDurable[name] = copy(node);
    for (const TFolderChange& change : other.FChanges)
        FChanges.push_back({change.Path, copy(change.Now)});
}

// Lets k more calls through and throws on the one after. With 10 calls made and k = 3, calls 11 to
// 13 run and call 14 throws TKilled.
void TFaultFileSystem::KillAfter(std::int64_t k) {
    FKillAfter = FCalls + k;
}

// Plans the fault for the k-th call from now, counted from 1: after 10 calls, k = 1 means call 11.
// When `persistent`, later calls are hit as well.
void TFaultFileSystem::FailAt(std::int64_t k, TFault fault, bool persistent) {
    FFailAt = FCalls + k;
    FFault = fault;
    FPersistent = persistent;
}

// Stands for a new start of the program: files stay as they are, unsynced changes included, while
// counts and plans are cleared. The new generation makes locks of earlier handles void.
void TFaultFileSystem::Restart() {
    FCalls = 0;
    FKillAfter = -1;
    FDead = false;
    FFailAt = 0;
    ++FGeneration;
}

bool TFaultFileSystem::Step(TCall call, TFault* fault) {
    ++FCalls;
    // Once killed, each further call throws as well until Restart, so cleanup code run while
    // unwinding cannot touch the files.
    if (FDead || (FKillAfter >= 0 && FCalls > FKillAfter)) {
        FDead = true;
        throw TKilled{};
    }
    if (FFailAt <= 0 || FCalls < FFailAt || (FCalls > FFailAt && !FPersistent))
        return false;
    // A fault hits only the kinds of call it fits. A single FsyncFails that falls on a write does
    // nothing and is used up; a persistent one waits for the syncs.
    bool applies = true;
    switch (FFault) {
    case TFault::Eio:
        break;
    case TFault::Enospc:
        applies = call == TCall::Write || call == TCall::Sync;
        break;
    case TFault::ShortWrite:
        applies = call == TCall::Write;
        break;
    case TFault::FsyncFails:
        applies = call == TCall::Sync;
        break;
    }
    if (applies && fault)
        *fault = FFault;
    return applies;
}

// Rebuilds the files as a disk might hold them after a power cut. Seed 0 keeps all unsynced work,
// seed 1 none, and other seeds a repeatable mixture. Handles opened before keep the old nodes and
// no longer reach these files.
void TFaultFileSystem::PowerCut(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::map<const TNode*, std::shared_ptr<TNode>> survivors;
    auto survive = [&](const std::shared_ptr<TNode>& node) -> std::shared_ptr<TNode> {
        if (!node)
            return nullptr;
        auto& slot = survivors[node.get()];
        if (!slot) {
            slot = std::make_shared<TNode>();
            slot->Data = node->AfterPowerCut(random, seed);
            slot->Synced();
        }
        return slot;
    };
    // Name changes survive as a prefix of their list: a later one is never kept without the
    // earlier ones. With 3 changes, a random seed keeps 0 to 3.
    const std::size_t kept = seed == 0 ? FChanges.size() : seed == 1 ? 0 : random() % (FChanges.size() + 1);
    std::map<std::string, std::shared_ptr<TNode>> names;
    for (const auto& [name, node] : FDurable)
        names[name] = node;
    for (std::size_t i = 0; i < kept; ++i) {
        if (FChanges[i].Now)
            names[FChanges[i].Path] = FChanges[i].Now;
        else
            names.erase(FChanges[i].Path);
    }
    FNames.clear();
    // Goes through the names in sorted order, which keeps the random draws, and so the result, the
    // same for the same seed.
    for (const auto& [name, node] : names)
        FNames[name] = survive(node);
    FDurable = FNames;
    FChanges.clear();
    Restart();
}

// Sets up a file for a test without counting a call; its name and bytes are durable at once.
void TFaultFileSystem::Put(const std::string& path, const std::string& bytes) {
    auto node = std::make_shared<TNode>();
    node->Data = bytes;
    node->Synced();
    FNames[path] = node;
    FDurable[path] = node;
}

// Returns the bytes as the program sees them, unsynced ones included, and does not count as a
// call.
std::optional<std::string> TFaultFileSystem::Get(const std::string& path) const {
    const auto found = FNames.find(path);
    if (found == FNames.end())
        return std::nullopt;
    return found->second->Data;
}

std::vector<std::string> TFaultFileSystem::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : FNames)
        names.push_back(entry.first);
    return names;
}

std::unique_ptr<TFileHandle> TFaultFileSystem::Open(const std::string& path, TOpenMode mode, int* error) {
    const bool create = mode == TOpenMode::Create;
    if (Step(create ? TCall::Write : TCall::Read)) {
        if (error)
            *error = FFault == TFault::Enospc ? ENOSPC : EIO;
        return nullptr;
    }
    auto found = FNames.find(path);
    if (found == FNames.end() && !create) {
        if (error)
            *error = ENOENT;
        return nullptr;
    }
    std::shared_ptr<TNode> node;
    if (found == FNames.end()) {
        node = std::make_shared<TNode>();
        FNames[path] = node;
        FChanges.push_back({path, node});
    } else {
        node = found->second;
        // Emptying an existing file is itself unsynced, so the old bytes may be back after a power
        // cut.
        if (create) {
            node->Data.clear();
            node->Pending.push_back({true, 0, {}});
        }
    }
    return std::make_unique<FaultFile>(*this, node, mode != TOpenMode::ReadOnly, FGeneration);
}

bool TFaultFileSystem::Exists(const std::string& path) {
    // A real disk that cannot tell answers with an error, never with "no".
    if (Step(TCall::Read))
        throw StreamReadError();
    return FNames.count(path) > 0;
}

// A missing file counts as removed. The removal becomes durable only with SyncFolder.
bool TFaultFileSystem::Remove(const std::string& path) {
    if (Step(TCall::Write))
        return false;
    if (FNames.erase(path) > 0)
        FChanges.push_back({path, nullptr});
    return true;
}

bool TFaultFileSystem::Rename(const std::string& from, const std::string& to) {
    if (Step(TCall::Write))
        return false;
    const auto found = FNames.find(from);
    if (found == FNames.end())
        return false;
    // Holds the node before the erase, which makes `found` invalid.
    const std::shared_ptr<TNode> node = found->second;
    FNames.erase(found);
    FNames[to] = node;
    // Recorded as two changes, so a power cut may fall between them: the old name is gone while
    // the target still has its former content, or does not exist.
    FChanges.push_back({from, nullptr});
    FChanges.push_back({to, node});
    return true;
}

// Settles names only. The bytes of these files stay pending until their own Sync, so a durable
// name may lead to an empty or torn file.
void TFaultFileSystem::SyncFolder(const std::string& folder) {
    if (Step(TCall::Sync))
        throw StreamWriteError();
    // Changes of names in this folder become durable, in their order.
    std::vector<TFolderChange> rest;
    for (TFolderChange& change : FChanges) {
        // Changes in other folders stay in the list in their old order, still open to loss.
        if (FolderPart(change.Path) != folder) {
            rest.push_back(std::move(change));
            continue;
        }
        if (change.Now)
            FDurable[change.Path] = change.Now;
        else
            FDurable.erase(change.Path);
    }
    FChanges = std::move(rest);
}

} // namespace vk::test
