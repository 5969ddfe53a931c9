#pragma once

// A project folder and an archive beside it, for tests of the archive object.

#include "archive/pbf.h"
#include "test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace vk {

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
        ASSERT_EQ(pbf->Open(), kOpenOk);
    }
    std::uint8_t Backup(const std::string& description = "", TVersion version = {}) {
        return pbf->Backup(version, description, true);
    }
    // Names of the effective list of a restore point, in list order.
    std::vector<std::string> Names(int point) {
        pbf->BuildEffectiveList(point, true);
        std::vector<std::string> names;
        for (const auto& f : pbf->EffectiveFiles())
            names.push_back(f.Name);
        return names;
    }
    std::string Content(int point, const std::string& name) {
        pbf->BuildEffectiveList(point, true);
        for (const auto& f : pbf->EffectiveFiles())
            if (f.Name == name)
                return pbf->ReadFileData(f);
        ADD_FAILURE() << name << " not in restore point " << point;
        return {};
    }

    TempDir FDir;
    std::unique_ptr<TPBF> pbf;
};

} // namespace vk
