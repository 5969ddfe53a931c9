// Failures that need a real process: a disk that fills up during a backup (the file size limit
// of a forked child stands in for it) and a second process that wants to write the archive.

#include "archive/check.h"
#include "archive_util.h"
#include "support/errors.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vk {
namespace {

using Processes = ArchiveTest;

// Runs `body` in a child process and gives its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(Processes, FullDiskDuringBackupLeavesTheOldArchive) {
    Create();
    Put("a.txt", "alpha");
    ASSERT_EQ(Backup("first"), TBackupResult::Written);
    const std::string noise = RandomBytes(1 << 20, 1);
    Put("big.bin", noise);
    const std::string before = ReadFile(ArchivePath());
    pbf.reset();

    // The archive may grow by a few kB, not by the megabyte the backup needs.
    const rlim_t limit = before.size() + 8192;
    const int code = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0)
            return 10;
        try {
            TPBF child(ArchivePath());
            if (child.Open() != TOpenResult::Ok)
                return 11;
            child.Backup({}, "second", true);
            return 12;
        } catch (const Error& e) {
            return std::string(e.what()) == "Stream write error" ? 0 : 13;
        }
    });
    EXPECT_EQ(code, 0) << "the backup ends with \"Stream write error\"";
    EXPECT_FALSE(std::filesystem::exists(ArchivePath() + "-journal"));
    Reopen();
    EXPECT_EQ(pbf->PointCount(), 1);
    EXPECT_EQ(ReadFile(ArchivePath()).substr(0, static_cast<std::size_t>(pbf->DataSize())),
              before.substr(0, static_cast<std::size_t>(pbf->DataSize())));
    EXPECT_TRUE(IsSound(CheckArchive(ArchivePath(), true)));
    EXPECT_EQ(Backup("second"), TBackupResult::Written) << "once there is room the backup goes through";
    EXPECT_TRUE(Content(1, "big.bin") == noise);
}

TEST_F(Processes, SecondWriterIsRefusedReadersAreNot) {
    Create();
    Put("a.txt", "alpha");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    // This process holds the archive; a child tries to write it and to read it.
    const int code = InChild([&] {
        TPBF writer(ArchivePath());
        if (writer.Open() != TOpenResult::Failed)
            return 1;
        TPBF reader(ArchivePath());
        if (reader.Open(true) != TOpenResult::Ok || reader.PointCount() != 1)
            return 2;
        return 0;
    });
    EXPECT_EQ(code, 0);
    pbf.reset();
    EXPECT_EQ(InChild([&] { return static_cast<int>(TPBF(ArchivePath()).Open()); }), static_cast<int>(TOpenResult::Ok))
        << "free once it is let go";
}

} // namespace
} // namespace vk
