// Opens any bytes as an archive and reads everything a user can reach: the restore point table,
// properties and ToDo list, the effective list of every restore point, every file's content and
// every file's history, then the archive check. A damaged archive may only end in a vk::Error;
// anything else is a bug.

#include "archive/check.h"
#include "archive/pbf.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const std::string kArchive = "/fuzz/input.pbf";

// The input as a read-only file.
class InputFile final : public vk::TFileHandle {
public:
    explicit InputFile(const std::string& data) : FData(data) {}
    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset) override {
        if (offset < 0 || static_cast<std::size_t>(offset) >= FData.size())
            return 0;
        const std::size_t n = std::min(size, FData.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, FData.data() + offset, n);
        return n;
    }
    void WriteAt(const void*, std::size_t, std::int64_t) override { throw vk::StreamWriteError(); }
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    void Truncate(std::int64_t) override { throw vk::StreamWriteError(); }
    void Sync() override {}
    bool TryLockExclusive() override { return true; }

private:
    const std::string& FData;
};

class InputFileSystem final : public vk::TFileSystem {
public:
    explicit InputFileSystem(const std::string& data) : FData(data) {}
    std::unique_ptr<vk::TFileHandle> Open(const std::string& path, vk::TOpenMode mode, int*) override {
        if (path != kArchive || mode != vk::TOpenMode::ReadOnly)
            return nullptr;
        return std::make_unique<InputFile>(FData);
    }
    bool Exists(const std::string& path) override { return path == kArchive; }
    bool Remove(const std::string&) override { return false; }
    bool Rename(const std::string&, const std::string&) override { return false; }
    void SyncFolder(const std::string&) override {}

private:
    const std::string& FData;
};

void ReadPoint(vk::TPBF& pbf, int point) {
    (void)vk::FormatDayCount(pbf.PointDate(point));
    (void)pbf.PointVersionText(point);
    const vk::TEffectiveList files = pbf.EffectiveList(point, true);
    for (const vk::TEffectiveFile& file : files) {
        (void)vk::FormatDayCount(file.FileDate);
        (void)vk::DayCountToFileTime(file.FileDate);
        try {
            (void)pbf.ReadContent(file);
        } catch (const vk::Error&) {
        }
    }
    // The history of a few of its files (the viewer asks every restore point for one name).
    const std::size_t names = std::min<std::size_t>(files.size(), 16);
    for (std::size_t i = 0; i < names; ++i)
        for (int p = 0; p < pbf.PointCount(); ++p)
            (void)pbf.FindStoredFile(p, files[i].Name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    InputFileSystem fs(bytes);
    vk::TPBF pbf(kArchive, fs);
    try {
        const vk::TOpenResult result = pbf.Open(true);
        if (result != vk::TOpenResult::Ok && result != vk::TOpenResult::NoFolder)
            return 0;
        (void)pbf.DataSize();
    } catch (const vk::Error&) {
        return 0;
    }
    for (int point = 0; point < pbf.PointCount(); ++point) {
        try {
            ReadPoint(pbf, point);
        } catch (const vk::Error&) {
        }
    }
    // The check reads the same archive once more, its own way.
    (void)vk::CheckArchive(kArchive, true, fs);
    return 0;
}
