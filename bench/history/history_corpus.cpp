// Makes the archive that "vorkeep-cli find" is measured on: a project of 20 source files with as
// many restore points as asked (up to 65,535). Each backup changes one file in turn, so every
// file has a version in every 20th restore point; "tmp/scratch.txt" is deleted and made again
// every 1,000 restore points.
//
//   vorkeep_history_corpus ARCHIVE PROJECT_FOLDER POINTS
#include "archive/archive_io.h"
#include "archive/pbf.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vk;

namespace {

// The real file system without flushes to the disk: a corpus that can be made again needs no
// protection from power cuts, and 65,535 backups with two flushes each would take hours.
class TUnsyncedHandle : public TFileHandle {
public:
    explicit TUnsyncedHandle(std::unique_ptr<TFileHandle> handle) : FHandle(std::move(handle)) {}
    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        return FHandle->ReadAt(buffer, size, offset);
    }
    void WriteAt(const void* data, std::size_t size, std::int64_t offset) override {
        FHandle->WriteAt(data, size, offset);
    }
    std::int64_t Size() override { return FHandle->Size(); }
    void Truncate(std::int64_t size) override { FHandle->Truncate(size); }
    void Sync() override {}
    bool TryLockExclusive() override { return FHandle->TryLockExclusive(); }

private:
    std::unique_ptr<TFileHandle> FHandle;
};

class TUnsyncedFileSystem : public TFileSystem {
public:
    std::unique_ptr<TFileHandle> Open(const std::string& path, TOpenMode mode, int* error) override {
        auto handle = PosixFileSystem().Open(path, mode, error);
        return handle ? std::make_unique<TUnsyncedHandle>(std::move(handle)) : nullptr;
    }
    bool Exists(const std::string& path) override { return PosixFileSystem().Exists(path); }
    bool Remove(const std::string& path) override { return PosixFileSystem().Remove(path); }
    bool Rename(const std::string& from, const std::string& to) override { return PosixFileSystem().Rename(from, to); }
    void SyncFolder(const std::string&) override {}
};

void Write(const std::filesystem::path& path, int version) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// " << path.filename().string() << ", version " << version << "\n";
    for (int line = 0; line < 60; ++line)
        out << "int value" << line << " = " << (version * 31 + line) % 1000 << ";\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE PROJECT_FOLDER POINTS\n", argv[0]);
        return 2;
    }
    const std::string archive = argv[1];
    const std::filesystem::path project = std::filesystem::absolute(argv[2]);
    const int points = std::atoi(argv[3]);
    if (points < 1 || points > 65535) {
        std::fprintf(stderr, "POINTS must lie between 1 and 65535\n");
        return 2;
    }
    std::filesystem::remove_all(project);
    for (int f = 0; f < 20; ++f)
        Write(project / "src" / ("file" + std::to_string(100 + f).substr(1) + ".c"), 0);
    Write(project / "tmp" / "scratch.txt", 0);

    std::filesystem::remove(archive);
    TUnsyncedFileSystem fileSystem;
    TPBF(archive, fileSystem).CreateNew("Many points", "", project.string() + "/", "", "", true, kCompressionZlib);
    TPBF pbf(archive, fileSystem);
    pbf.Open();
    for (int i = 0; i < points; ++i) {
        if (i > 0)
            Write(project / "src" / ("file" + std::to_string(100 + i % 20).substr(1) + ".c"), i);
        if (i > 0 && i % 1000 == 0) {
            if ((i / 1000) % 2)
                std::filesystem::remove(project / "tmp" / "scratch.txt");
            else
                Write(project / "tmp" / "scratch.txt", i);
        }
        TVersion version;
        version.Major = 1;
        version.Build = static_cast<std::uint16_t>(i);
        if (pbf.Backup(version, "Point " + std::to_string(i), true).Result != TBackupResult::Written) {
            std::fprintf(stderr, "backup %d wrote nothing\n", i);
            return 1;
        }
        if (i % 5000 == 0)
            std::fprintf(stderr, "\r%d restore points", i + 1);
    }
    std::fprintf(stderr, "\r%d restore points\n", points);
    return 0;
}
