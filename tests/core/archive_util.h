#pragma once

// A project folder and an archive beside it, for tests of the archive object.

#include "archive/pbf.h"
#include "archive/restore_file.h"
#include "test_util.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace vk {

// Writes one file below `folder` (trailing '/'), with its stored folders when `keepPaths`.
inline void ExtractInto(const TPBF& pbf, const std::string& folder, const TEffectiveFile& file, bool keepPaths) {
    TTargetFolders folders;
    pbf.ExtractFile(TTargetFile(folder, file.Name, keepPaths, folders), file);
}

class ArchiveTest : public ::testing::Test {
protected:
    std::string Project() const { return FDir / "project/"; }
    std::string ArchivePath() const { return FDir / "backup.pbf"; }

    std::string Put(const std::string& rel, const std::string& data, std::time_t mtime = 1700000000) const {
        std::string path = FDir.Write("project/" + rel, data);
        struct utimbuf times {
            mtime, mtime
        };
        ::utime(path.c_str(), &times);
        return path;
    }
    void Remove(const std::string& rel) const { std::filesystem::remove(Project() + rel); }

    // Creates the archive and opens it in `pbf`.
    void Create(bool hash = true, std::uint8_t compression = kCompressionZlib, const std::string& masks = "",
                const std::string& folders = "") {
        std::filesystem::create_directories(Project());
        TPBF(ArchivePath()).CreateNew("Test", "Test project", Project(), masks, folders, hash, compression);
        Reopen();
    }
    void Reopen() {
        pbf = std::make_unique<TPBF>(ArchivePath());
        ASSERT_EQ(pbf->Open(), TOpenResult::Ok);
    }
    // Runs a backup; its report stays in `Report`.
    TBackupResult Backup(const std::string& description = "", TVersion version = {}) {
        Report = pbf->Backup(version, description, true);
        return Report.Result;
    }
    // Restore point 0 holds names a restore refuses or cannot create, as only a damaged archive
    // does: "..\gt" would leave the target, "d" lies where the folder of "d\inner" goes, and a
    // part of 256 bytes; "ok.txt" and "d\inner" restore. Unpacked, so names are patched in place.
    void CreateWithUnrestorableNames() {
        pbf.reset();
        std::filesystem::remove(ArchivePath());
        std::filesystem::remove_all(Project());
        Create(true, kCompressionNone);
        Put("ok.txt", "fine");
        Put("g.txt", "gee");
        Put("d", "a file d");
        Put("e/inner", "inside");
        Put("f/" + std::string(254, 'y'), "long");
        ASSERT_EQ(Backup(), TBackupResult::Written);
        pbf.reset();
        std::string bytes = ReadFile(ArchivePath());
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"g.txt", "..\\gt"}, {"e\\inner", "d\\inner"}, {"f\\yyy", "fXyyy"}}) {
            const std::size_t at = bytes.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << from;
            bytes.replace(at, from.size(), to);
        }
        std::ofstream(ArchivePath(), std::ios::binary | std::ios::trunc) << bytes;
        Reopen();
    }
    static std::string LongName() { return "fX" + std::string(254, 'y'); }

    // Names of the effective list of a restore point, in list order.
    std::vector<std::string> Names(int point) {
        effective = pbf->EffectiveList(point, true);
        std::vector<std::string> names;
        for (const auto& f : effective.Files())
            names.push_back(f.Name);
        return names;
    }
    std::string Content(int point, const std::string& name) {
        effective = pbf->EffectiveList(point, true);
        for (const auto& f : effective.Files())
            if (f.Name == name)
                return pbf->ReadContent(f);
        ADD_FAILURE() << name << " not in restore point " << point;
        return {};
    }

    TempDir FDir;
    std::unique_ptr<TPBF> pbf;
    TBackupReport Report;     // of the last Backup()
    TEffectiveList effective; // the list a test read last
};

// One field of each file a backup left out or skipped, in the backup's order.
template <typename TRecord>
TStringList FieldOf(const std::vector<TRecord>& records, std::string TRecord::*field) {
    TStringList values;
    for (const TRecord& record : records)
        values.push_back(record.*field);
    return values;
}
inline TStringList UnreadableNames(const TBackupReport& report) {
    return FieldOf(report.Unreadable, &TLeftOutFile::Name);
}
inline TStringList UnreadablePaths(const TBackupReport& report) {
    return FieldOf(report.Unreadable, &TLeftOutFile::Path);
}
inline TStringList UnreadableReasons(const TBackupReport& report) {
    return FieldOf(report.Unreadable, &TLeftOutFile::Reason);
}
inline TStringList SkippedPaths(const TBackupReport& report) {
    return FieldOf(report.Skipped, &TSkippedFile::Path);
}

} // namespace vk
