// Project folders that fight back: special files, link loops, folders nobody may read, files
// that change between the scan and their storing, files and archives beyond the format's 2 GB.
// The backup must never hang, never write what it cannot read back, and say what it left out.

#include "archive/check.h"
#include "archive_util.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/zlib_pack.h"

#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vk {
namespace {

using HostileFolder = ArchiveTest;

// Stored and skipped names are compared as sets, so the tests don't depend on the order in which
// the folder is read.
std::vector<std::string> Sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Findings that are not marked as damage are tolerated; each one that is fails the test with its
// own text.
void ExpectSound(const std::string& archive) {
    const auto findings = CheckArchive(archive, true);
    for (const TFinding& f : findings)
        EXPECT_FALSE(f.Damage) << f.Text;
}

TEST_F(HostileFolder, SpecialFilesAndLinkLoopsAreListedOrStoredNeverOpened) {
    Create();
    Put("ok.txt", "fine");
    Put("sub/keep.c", "x");
    // Opening a FIFO for reading blocks until a writer comes, so a backup that opened this one
    // would hang.
    ASSERT_EQ(::mkfifo((Project() + "sub/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (Project() + "zeros").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", (Project() + "null").c_str()), 0);
    // "a" and "b" point at each other, so following either never reaches a file. Both must be
    // stored as links.
    ASSERT_EQ(::symlink("b", (Project() + "a").c_str()), 0);
    ASSERT_EQ(::symlink("a", (Project() + "b").c_str()), 0);
    // These two links lead back up to the project folder. A scan that went into them would find
    // the same tree again and again.
    ASSERT_EQ(::symlink("..", (Project() + "sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(Project().c_str(), (Project() + "sub/root").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Project() + "sock";
    // The path must be shorter than sun_path, not just as long, so that a zero byte from the
    // cleared structure still ends it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding is what creates the socket file in the project folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    ASSERT_EQ(Backup(), TBackupResult::Written);
    ::close(sock);
    EXPECT_EQ(Sorted(Names(0)),
              (std::vector<std::string>{"a", "b", "null", "ok.txt", "sub\\keep.c", "sub\\root", "sub\\up", "zeros"}));
    // The content of a stored link is its target text, here the nine characters of "/dev/zero",
    // not what the device would deliver.
    EXPECT_EQ(Content(0, "zeros"), "/dev/zero");
    EXPECT_TRUE(Report.Unreadable.empty());
    // Special files go to the skipped list and not to the unreadable one. Paths there keep forward
    // slashes, while names inside the archive use backslashes.
    EXPECT_EQ(Sorted(SkippedPaths(Report)), (std::vector<std::string>{"sock", "sub/pipe"}));
    ExpectSound(ArchivePath());
}

// Runs `body` in a child that has given up root: root reads any folder whatever its mode bits.
bool AsUnprivileged(const std::function<bool()>& body) {
    // Without root the mode bits already apply, so the body runs in this process.
    if (::geteuid() != 0)
        return body();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to go first, because after setuid the process may no longer change it. The
        // child leaves through _exit so that it doesn't run the exit handlers it inherited from
        // the test program. Only the exit code gets back to the parent, which is why the body
        // answers with a bool instead of using test assertions.
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && body();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // A child that was killed or crashed did not exit normally, so it counts as false.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(HostileFolder, UnreadableSubFolderIsListedAndTheRestIsStored) {
    Create();
    Put("open.txt", "o");
    Put("locked/secret.txt", "s");
    // Mode 0 forbids even listing the folder, so the report can name the folder but not the file
    // inside it.
    ASSERT_EQ(::chmod((Project() + "locked").c_str(), 0), 0);
    // The unprivileged child needs to write the archive and its journal beside it.
    ::chmod(FDir.Path().c_str(), 0777);
    ::chmod(ArchivePath().c_str(), 0666);
    // The child opens the archive with its own object, so the parent lets go of its own before the
    // fork.
    pbf.reset();
    const bool ok = AsUnprivileged([this] {
        TPBF child(ArchivePath());
        if (child.Open() != TOpenResult::Ok)
            return false;
        const TBackupReport report = child.Backup({}, "", true);
        // The trailing backslash in "locked\" shows that the entry is a folder. The result is
        // still Written: an unreadable folder does not fail the backup.
        return report.Result == TBackupResult::Written && UnreadableNames(report) == TStringList{"locked\\"} &&
               report.StoredFiles == TStringList{"open.txt"} &&
               UnreadableReasons(report) == TStringList{"Permission denied"};
    });
    ::chmod((Project() + "locked").c_str(), 0755);
    EXPECT_TRUE(ok) << "the backup skipped the folder and listed it";
    Reopen();
    EXPECT_EQ(Names(0), std::vector<std::string>{"open.txt"});
}

// Changes the project folder once the scan is over, when the writing begins.
class ChangeBeforeStoring : public TProgress {
public:
    explicit ChangeBeforeStoring(std::function<void()> change) : FChange(std::move(change)) {}
    // The caption announcing the writing is the only signal used here, so this text must match the
    // one the backup sets. Otherwise the change never happens and the cases that expect an
    // unreadable file fail.
    void SetCaption(const std::string& text) override {
        if (text == "Backuping files..." && FChange)
            std::exchange(FChange, nullptr)();
    }

private:
    // Emptied by the exchange before the change is called, so the change runs at most once even if
    // the caption is set again.
    std::function<void()> FChange;
};

TEST_F(HostileFolder, FilesThatChangeBetweenScanAndStore) {
    const std::string small = "small file content";
    std::string large(3 << 20, '\0'); // streamed, not packed whole
    // The pattern repeats only every 253 bytes, which is no power of two, so a block stored twice
    // or at a wrong offset shows up in the comparison.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 % 253);
    struct Case {
        const char* Name;
        // Refers to one of the two strings above, which must outlive the table.
        const std::string& Content;
        std::function<void(const std::string& path)> Change;
        bool Stored;             // false: kept empty and listed as unreadable
        std::size_t StoredBytes; // of the original content, when stored
    };
    // A file that shrinks or vanishes can't deliver the size seen by the scan, so it is kept
    // empty. One that grows is stored up to its scanned size: the small one keeps its 18 bytes and
    // "more" is left out.
    const Case cases[] = {
        {"small, vanishes", small, [](const std::string& p) { ::unlink(p.c_str()); }, false, 0},
        {"small, shrinks", small, [](const std::string& p) { ::truncate(p.c_str(), 3); }, false, 0},
        {"small, grows", small, [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }, true,
         small.size()},
        {"large, vanishes", large, [](const std::string& p) { ::unlink(p.c_str()); }, false, 0},
        {"large, shrinks", large, [](const std::string& p) { ::truncate(p.c_str(), 1 << 20); }, false, 0},
        {"large, grows", large, [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }, true,
         large.size()},
        {"large, becomes a FIFO", large,
         [](const std::string& p) {
             ::unlink(p.c_str());
             ::mkfifo(p.c_str(), 0600);
         },
         false, 0},
    };
    for (std::uint8_t compression : {kCompressionZlib, kCompressionNone})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (compression ? ", zlib" : ", unpacked"));
            Create(true, compression);
            Put("before.txt", "b");
            const std::string path = Put("changing", c.Content);
            Put("after.txt", "a");
            // Both lambdas hold references to the case and the path, which stay alive until the
            // object is dropped at the end of this round.
            pbf->SetProgressFactory([&] { return std::make_unique<ChangeBeforeStoring>([&] { c.Change(path); }); });
            ASSERT_EQ(Backup(), TBackupResult::Written);
            EXPECT_EQ(UnreadableNames(Report), c.Stored ? TStringList{} : TStringList{"changing"});
            Reopen();
            EXPECT_EQ(Content(0, "before.txt"), "b");
            // The file stored after the changing one must read back whole, which shows that a
            // failed entry does not shift the data behind it.
            EXPECT_EQ(Content(0, "after.txt"), "a");
            // For an entry kept empty, StoredBytes is 0 and the expected text is "". The
            // comparison sits inside EXPECT_TRUE so that a failure doesn't print 3 MiB.
            EXPECT_TRUE(Content(0, "changing") == c.Content.substr(0, c.StoredBytes));
            ExpectSound(ArchivePath());
            // The empty entry must not pass for the file's real state, or the next backup would
            // see nothing to do.
            if (!c.Stored) {
                EXPECT_EQ(Backup(), TBackupResult::Written) << "the next backup records it again";
            }
            // Each round needs a new archive and an empty project folder, since the case may have
            // left a FIFO or a shortened file behind.
            pbf.reset();
            std::filesystem::remove_all(Project());
            std::filesystem::remove(ArchivePath());
        }
}

TEST_F(HostileFolder, FileOf2GiBIsListedWithoutBeingRead) {
    for (bool hash : {true, false}) {
        Create(hash);
        Put("small", "s");
        const std::string huge = Put("huge.bin", "");
        // 2^31 is 2147483648, one more than a signed 32-bit number holds. The shift needs the
        // 64-bit operand for the same reason.
        ASSERT_EQ(::truncate(huge.c_str(), std::int64_t{1} << 31), 0); // sparse: costs no disk
        ASSERT_EQ(Backup(), TBackupResult::Written);
        // The file gets no entry at all, unlike one that fails during the writing and is kept
        // empty.
        EXPECT_EQ(Names(0), std::vector<std::string>{"small"});
        EXPECT_EQ(UnreadableNames(Report), TStringList{"huge.bin"});
        EXPECT_EQ(UnreadableReasons(Report), TStringList{"File too large"});
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

// An archive whose used part ends 100 bytes below 2 GB: one restore point holding a sparse file.
void WriteNearlyFullArchive(const std::string& path, std::uint8_t compression, const std::string& project) {
    TPBF(path).CreateNew("Full", "", project, "", "", true, compression);
    // An empty archive made by the program itself supplies the fixed parts: its first 32 bytes are
    // the header, and the rest has to end up behind the restore point.
    const std::string empty = ReadFile(path); // header, properties, ToDo count
    const std::string tail = empty.substr(32);
    const std::string name = "huge.bin\r\n";
    // The list is packed first because its final length goes into the sums below.
    const std::string list = compression == kCompressionNone ? name : CompressString(name);
    const std::int64_t used = kMaxArchiveSize - 100;
    const std::int64_t block = used - 32 - static_cast<std::int64_t>(tail.size());
    // The block holds the point's 32-byte header, the name list, one 4-byte size, the 32-byte file
    // entry and the data. Unpacked, the list is 10 bytes, so the data is the block less 32 + 10 +
    // 4 + 32 = 78 bytes. Adding the archive header and the tail gives exactly the used size.
    const std::int64_t data = block - 32 - static_cast<std::int64_t>(list.size()) - 4 - 32;
    std::string head = empty.substr(0, 32);
    StoreLe16(head.data() + 28, 1); // one restore point
    std::string point(32, '\0');
    StoreLe32(point.data(), static_cast<std::uint32_t>(block));
    StoreLe16(point.data() + 22, 1);
    StoreLe32(point.data() + 28, static_cast<std::uint32_t>(list.size()));
    std::string sizes(4, '\0');
    StoreLe32(sizes.data(), static_cast<std::uint32_t>(data));
    std::string entry(32, '\0');
    // The data length stands in two places, the size list and the file entry, and both get the
    // same value.
    StoreLe32(entry.data() + 12, static_cast<std::uint32_t>(data));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head << point << list << sizes << entry;
    // Seeking past the end leaves a hole that reads as zeros, so the file has its full length but
    // takes hardly any disk space.
    out.seekp(used - static_cast<std::int64_t>(tail.size()));
    out << tail;
}

TEST_F(HostileFolder, BackupThatWouldPass2GBIsRefusedAndChangesNothing) {
    for (std::uint8_t compression : {kCompressionNone, kCompressionZlib}) {
        SCOPED_TRACE(compression ? "zlib" : "unpacked");
        std::filesystem::create_directories(Project());
        WriteNearlyFullArchive(ArchivePath(), compression, Project());
        Reopen();
        ASSERT_EQ(pbf->DataSize(), kMaxArchiveSize - 100);
        // Random bytes don't pack, so 5000 of them can't fit into the 100 bytes left even with
        // zlib.
        Put("new.bin", RandomBytes(5000, 7));
        try {
            Backup();
            FAIL() << "the backup went through";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kArchiveTooLarge);
        }
        EXPECT_EQ(pbf->PointCount(), 1);
        EXPECT_FALSE(std::filesystem::exists(ArchivePath() + "-journal"));
        // The first count comes from the object that was refused; reopening shows that the file
        // itself still says the same.
        Reopen();
        EXPECT_EQ(pbf->PointCount(), 1);
        EXPECT_EQ(pbf->DataSize(), kMaxArchiveSize - 100);
        EXPECT_EQ(pbf->ArchiveSize(), kMaxArchiveSize - 100) << "the file is as long as before";
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

// Listing the folder opens a descriptor too, so the count includes the one used for counting.
int OpenDescriptors() {
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// The scan opens files relative to their open folder; a wide tree must not need a descriptor
// per folder, or folders beyond the limit would be left out as unreadable.
TEST_F(HostileFolder, WideTreeIsScannedWithinASmallDescriptorLimit) {
    Create();
    for (int i = 0; i < 400; ++i)
        Put("d" + std::to_string(i) + "/e/f.txt", std::to_string(i));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The 400 folders with one subfolder each make 800, far more than the 150 spare descriptors.
    // Only the soft limit is lowered, so the process may raise it again.
    tight.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 150);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The result is kept and checked later because a failing ASSERT returns at once and would
    // leave the low limit in force for the tests that follow.
    const auto result = Backup();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(result, TBackupResult::Written);
    EXPECT_EQ(pbf->PointNewCount(0), 400);
    // The message is built only when the expectation fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(Report.Unreadable.empty()) << Report.Unreadable.front().Name;
}

// 65,536 files take long to create; run with VORKEEP_SLOW_TESTS=1.
TEST_F(HostileFolder, MoreThan65535FilesAreRefusedBeforeAnythingIsWritten) {
    if (!std::getenv("VORKEEP_SLOW_TESTS"))
        GTEST_SKIP() << "set VORKEEP_SLOW_TESTS=1";
    Create();
    for (int d = 0; d < 64; ++d)
        std::filesystem::create_directories(Project() + "d" + std::to_string(d));
    // Counting from 0 to 65535 inclusive makes 65,536 files, 1024 in each of the 64 folders, one
    // more than 16 bits can count.
    for (int i = 0; i <= 65535; ++i)
        ::close(::creat((Project() + "d" + std::to_string(i % 64) + "/f" + std::to_string(i)).c_str(), 0644));
    const std::string before = ReadFile(ArchivePath());
    EXPECT_THROW(Backup(), Error);
    EXPECT_EQ(ReadFile(ArchivePath()), before);
    ::unlink((Project() + "d0/f0").c_str());
    // The refusal must leave the object usable: with one file removed, the same object makes the
    // backup.
    EXPECT_EQ(Backup(), TBackupResult::Written) << "65,535 files fit";
    EXPECT_EQ(pbf->PointNewCount(0), 65535);
}

} // namespace
} // namespace vk
