/*
 * Runs whole backups of a temporary project folder and checks what the archive then holds.
 * Typically a test creates the archive, puts files into the project, calls Backup and looks at the
 * outcome through the restore points, the scan report or the raw bytes of the archive file. The
 * open archive, the report and the effective list are shared through the fixture, so tests that
 * loop over settings release the archive and delete files between rounds. The layout tests compute
 * offsets themselves instead of asking the archive's own reader, so an error shared by writer and
 * reader still shows.
 */
#include "archive/folder_scan.h"
#include "archive_util.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/md5.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace vk {
namespace {

using BackupTest = ArchiveTest;

TEST_F(BackupTest, FirstBackupStoresEveryFileAndSecondFindsNothingNew) {
    Create();
    Put("a.txt", "alpha");
    Put("src/main.c", "int main() { return 0; }\n");
    EXPECT_EQ(Backup("first", {1, 2, 3, 4}), TBackupResult::Written);
    EXPECT_EQ(pbf->PointCount(), 1);
    EXPECT_EQ(pbf->PointNewCount(0), 2);
    EXPECT_EQ(pbf->PointRefCount(0), 0);
    EXPECT_EQ(pbf->PointVersionText(0), "1.2.3.4");
    EXPECT_EQ(pbf->PointDescription(0), "first");
    const std::int64_t size = pbf->ArchiveSize();
    EXPECT_EQ(pbf->DataSize(), size);

    // No file has changed, so this run may neither add a restore point nor change the archive
    // size.
    EXPECT_EQ(Backup(), TBackupResult::NothingNew);
    EXPECT_EQ(pbf->ArchiveSize(), size);
    EXPECT_EQ(pbf->PointCount(), 1);

    Reopen();
    // Names in the archive use backslashes: the file put as src/main.c is asked for as src\main.c.
    EXPECT_EQ(Content(0, "src\\main.c"), "int main() { return 0; }\n");
    EXPECT_EQ(Content(0, "a.txt"), "alpha");
}

// With no file to store and no earlier point to differ from, the result is NothingNew, not a point
// without entries.
TEST_F(BackupTest, EmptyProjectWithoutRestorePointsWritesNothing) {
    Create();
    EXPECT_EQ(Backup(), TBackupResult::NothingNew);
    EXPECT_EQ(pbf->PointCount(), 0);
}

// The block is checked byte by byte against the layout, built here independently.
TEST_F(BackupTest, WritesTheBlockLayoutExactly) {
    // Without compression the description, list and data stand in the block as plain bytes and can
    // be compared directly.
    Create(true, kCompressionNone);
    Put("b", "12345");
    // 65535 is the largest value of the 16-bit fourth version part, so it shows that both of its
    // bytes are written.
    ASSERT_EQ(Backup("d", {9, 8, 7, 65535}), TBackupResult::Written);
    const std::string bytes = ReadFile(ArchivePath());
    const std::int64_t at = 32;
    const std::string block = bytes.substr(at, static_cast<std::size_t>(pbf->PointSize(0)));
    const std::string list = "b\r\n";
    // Point header 32, description 1, name list 3, one data size 4, file entry 32 and data 5 make
    // 77 bytes.
    ASSERT_EQ(block.size(), 32 + 1 + list.size() + 4 + 32 + 5);
    // The size at the front counts the whole block, its own four bytes included.
    EXPECT_EQ(LoadLe32(block.data()), block.size());
    // The first three version parts take one byte each; the fourth takes two, at offset 20.
    EXPECT_EQ(static_cast<unsigned char>(block[16]), 9);
    EXPECT_EQ(static_cast<unsigned char>(block[17]), 8);
    EXPECT_EQ(static_cast<unsigned char>(block[18]), 7);
    EXPECT_EQ(LoadLe16(block.data() + 20), 65535);
    EXPECT_EQ(LoadLe16(block.data() + 22), 1); // NewCount
    EXPECT_EQ(LoadLe16(block.data() + 24), 0); // RefCount
    EXPECT_EQ(LoadLe16(block.data() + 26), 1); // description length
    EXPECT_EQ(LoadLe32(block.data() + 28), list.size());
    EXPECT_EQ(block.substr(32, 1 + list.size()), "d" + list);
    // 32 + 1 + 3 = 36: the table follows the name list and has four bytes for the one stored file.
    EXPECT_EQ(LoadLe32(block.data() + 36), 5u); // data size table
    // The entry begins after that table, at 36 + 4. Attributes lie at 8, the size at 12 and the
    // digest at 16; the data follows the 32-byte entry.
    const char* entry = block.data() + 40;
    EXPECT_EQ(LoadLe32(entry + 8), static_cast<std::uint32_t>(faArchive));
    EXPECT_EQ(LoadLe32(entry + 12), 5u);
    const TMD5Digest digest = Md5OfString("12345");
    EXPECT_EQ(std::string(entry + 16, 16), std::string(reinterpret_cast<const char*>(digest.data()), 16));
    EXPECT_EQ(std::string(entry + 32, 5), "12345");
    // The property section follows the block.
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(at) + block.size(), 4), "Test");
}

// A deletion alone is a change worth a restore point, although no content is stored: the second
// point has no new files, only references to the two that remain.
TEST_F(BackupTest, DeletedFilesLeaveOnlyReferences) {
    Create();
    Put("keep1", "one");
    Put("keep2", "two");
    Put("gone", "three");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Remove("gone");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(pbf->PointNewCount(1), 0);
    EXPECT_EQ(pbf->PointRefCount(1), 2);
    auto names = Names(1);
    // The order follows the folder listing, which the file system decides, so the names are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep1", "keep2"}));
    // Index 0 is the first point: the content of both files still comes from there.
    for (const auto& f : effective.Files())
        EXPECT_EQ(f.PointIndex, 0);
}

// The content is the same, yet the file counts as new and not as a reference, because the point
// must list it under its new spelling.
TEST_F(BackupTest, RenamingOnlyTheCaseStoresTheNewName) {
    Create();
    Put("Readme.txt", "same");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    std::filesystem::rename(Project() + "Readme.txt", Project() + "README.txt");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(Names(1), std::vector<std::string>{"README.txt"});
    EXPECT_EQ(pbf->PointNewCount(1), 1);
}

// The two dates lie 600 seconds apart and the content stays the same. The hash method ignores the
// date; the date/size method takes it as a change.
TEST_F(BackupTest, ChangedDateCountsOnlyInTheDateMethod) {
    for (bool hash : {true, false}) {
        SCOPED_TRACE(hash ? "hash" : "date/size");
        Create(hash);
        Put("f", "content", 1700000000);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Put("f", "content", 1700000600);
        EXPECT_EQ(Backup(), hash ? TBackupResult::NothingNew : TBackupResult::Written);
        // The next round uses the same paths, so the archive is released first and then project
        // and archive are deleted.
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

// Both contents have eight bytes and the same date, so only the digest can tell them apart. The
// date/size method is expected to miss this change.
TEST_F(BackupTest, ChangedContentWithSameSizeAndDateCountsOnlyInTheHashMethod) {
    for (bool hash : {true, false}) {
        SCOPED_TRACE(hash ? "hash" : "date/size");
        Create(hash);
        Put("f", "content1", 1700000000);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Put("f", "content2", 1700000000);
        EXPECT_EQ(Backup(), hash ? TBackupResult::Written : TBackupResult::NothingNew);
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

// An empty file still gets its entry, with a size and a stored data size of 0, and reading it
// gives an empty string.
TEST_F(BackupTest, EmptyFileIsStoredWithNoData) {
    Create();
    Put("zero", "");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    ASSERT_EQ(static_cast<int>(effective.size()), 1);
    EXPECT_EQ(effective.Files().at(0).Size, 0);
    EXPECT_EQ(pbf->Point(0).DataSizes[0], 0);
    EXPECT_EQ(pbf->ReadContent(effective.Files().at(0)), "");
}

TEST_F(BackupTest, ExclusionsByFolderAndMask) {
    // Zips and Alpha: letters at both ends of the alphabet fold too.
    Create(true, kCompressionZlib, "*.OBJ\r\n*.tmp", "bin\\\r\nsrc\\old\\\r\nZips\\\r\nAlpha\\");
    // Folder exclusions are paths from the top of the project and end in a backslash; masks apply
    // to file names. Both ignore case. Of the eight files put here, three remain.
    Put("zips/a.zip", "z");
    Put("alpha/b.c", "a");
    Put("Bin/tool.exe", "x");   // folder differs only in case: excluded
    Put("src/bin/keep.c", "k"); // only the top-level bin is excluded
    Put("src/old/gone.c", "g");
    Put("main.obj", "o");             // mask in capitals
    Put("notes.tmp/inside.txt", "i"); // a mask never excludes a folder
    Put("keep.txt", "t");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    auto names = Names(0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"keep.txt", "notes.tmp\\inside.txt", "src\\bin\\keep.c"}));
    // Leaving out an excluded file is not a failure, so it must not be reported as unreadable.
    EXPECT_TRUE(Report.Unreadable.empty());
}

// The bracket opens a set that is never closed. The mask has four characters, so position 5 in the
// message is just past its end.
TEST_F(BackupTest, InvalidMaskEndsTheBackupBeforeAnythingIsWritten) {
    Create(true, kCompressionZlib, "[abc");
    Put("a", "a");
    const std::string before = ReadFile(ArchivePath());
    try {
        Backup();
        // Reached only when Backup returns without throwing, which must fail the test.
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'[abc' is an invalid mask at (5)");
    }
    // Comparing all bytes also catches a change that would leave the number of restore points at
    // 0.
    EXPECT_EQ(ReadFile(ArchivePath()), before);
    EXPECT_EQ(pbf->PointCount(), 0);
}

TEST_F(BackupTest, FilesThatCannotBeStoredNowAreMissingFromTheRestorePoint) {
    Create();
    Put("good", "g");
    Put("later", "l");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    // A file that cannot be stored any more: a FIFO of the same name.
    Remove("later");
    // The first point holds "later", so losing it is a change and a second point is written
    // without it. After that the newest point no longer holds it, and the third run finds nothing
    // new but still reports the skipped file.
    ASSERT_EQ(::mkfifo((Project() + "later").c_str(), 0600), 0);
    EXPECT_EQ(Backup(), TBackupResult::Written) << "the newest restore point held it";
    EXPECT_EQ(SkippedPaths(Report), TStringList{"later"});
    EXPECT_EQ(Names(1), std::vector<std::string>{"good"});
    // Never held and nothing else changed: nothing to write.
    EXPECT_EQ(Backup(), TBackupResult::NothingNew);
    EXPECT_EQ(SkippedPaths(Report), TStringList{"later"});
    EXPECT_TRUE(Report.Unreadable.empty());
}

// Readable, for the scan, is what opening the file for reading allows: for its owner, for
// anyone else, in both methods. As root (who may open anything) the checks run in a child that
// has become "nobody", owning the files marked as its own.
TEST(FileCheck, ReadableIsWhatOpeningForReadingAllows) {
    struct TCase {
        const char* Name;
        mode_t Mode;
        bool Own;
    };
    // The write-only modes 0200 and 0602 show that permission to write does not count as readable.
    // For the files of another user the group digit is 0, so only the last digit can grant access.
    const TCase cases[] = {{"own-rw", 0600, true},      {"own-w", 0200, true},    {"own-none", 0000, true},
                           {"other-r", 0604, false},    {"other-w", 0602, false}, {"other-none", 0600, false},
                           {"own-r-other", 0400, true}, {"empty", 0644, true}};
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    TempDir dir;
    // Others may pass through the folder but not list it. Without this the child, no longer root,
    // could not reach the files by path and no case would be readable.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0711), 0);
    for (const TCase& c : cases) {
        const std::string path = dir.Write(c.Name, std::string(c.Name) == "empty" ? "" : "data");
        ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
        if (root && c.Own) {
            ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        }
    }
    const auto mismatches = [&] {
        int wrong = 0;
        for (const TCase& c : cases) {
            // Without root a file cannot be given to another user, so each file belongs to the
            // caller and the cases for others cannot be set up.
            if (!root && !c.Own)
                continue;
            const std::string path = dir / c.Name;
            // Opening the file for real gives the expected answer, so the test needs no permission
            // rules of its own.
            const UniqueFd opened(::open(path.c_str(), O_RDONLY));
            for (const bool hash : {false, true}) {
                TScanEntry entry;
                entry.Rel = c.Name;
                entry.Path = path;
                // Each case is counted once per method, so eight cases give at most 16 mismatches.
                if (CheckFile(entry, hash).Readable != bool(opened))
                    ++wrong;
            }
        }
        return wrong;
    };
    if (!root) {
        EXPECT_EQ(mismatches(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Expectations that fail in the child would not reach the parent's test result, so the count
    // travels as the exit code. 100 stands for a failed change of user and lies above the highest
    // possible count of 16. Leaving by _exit skips the exit handlers inherited from the parent.
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(100);
        // On a thread of its own, which has not seen the user before the change.
        int wrong = 0;
        std::thread([&] { wrong = mismatches(); }).join();
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that disagree with opening the file";
}

TEST_F(BackupTest, SpecialFilesAreSkippedAndLinksNeverFollowed) {
    Create();
    Put("real/file.txt", "r");
    ASSERT_EQ(::mkfifo((Project() + "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((Project() + "real").c_str(), (Project() + "linkdir").c_str()), 0);
    ASSERT_EQ(::symlink((Project() + "real/file.txt").c_str(), (Project() + "linkfile").c_str()), 0);
    // A scan that followed this link would enter the project again and again.
    ASSERT_EQ(::symlink(".", (Project() + "loop").c_str()), 0);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    auto names = Names(0);
    std::sort(names.begin(), names.end());
    // A link is stored as a file under its own name, even when it points to a folder, so linkdir
    // brings no linkdir\file.txt.
    EXPECT_EQ(names, (std::vector<std::string>{"linkdir", "linkfile", "loop", "real\\file.txt"}));
    EXPECT_TRUE(Report.Unreadable.empty());
    // The FIFO is reported as skipped with its kind, apart from files that could not be read.
    ASSERT_EQ(Report.Skipped.size(), 1u);
    EXPECT_EQ(Report.Skipped[0].Path, "pipe");
    EXPECT_EQ(Report.Skipped[0].Kind, "FIFO");
    EXPECT_EQ(Content(0, "linkfile"), Project() + "real/file.txt") << "the target, not what it points to";
    EXPECT_EQ(Content(0, "loop"), ".");
}

// Backslash separates folders in the archive and a line end separates names in the list. Stored as
// it is, back\slash would read as a file "slash" in a folder "back".
TEST_F(BackupTest, NamesTheFormatCannotHoldAreUnreadable) {
    Create();
    Put("ok", "1");
    Put("back\\slash", "2");
    Put("line\nbreak", "3");
    Put("sub/back\\slash", "4");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(Names(0), std::vector<std::string>{"ok"});
    auto unreadable = UnreadableNames(Report);
    std::sort(unreadable.begin(), unreadable.end());
    EXPECT_EQ(unreadable, (TStringList{"back\\slash", "line\nbreak", "sub\\back\\slash"}));
    // The archive's form cannot tell a folder from a backslash; the paths can.
    auto paths = UnreadablePaths(Report);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (TStringList{"back\\slash", "line\nbreak", "sub/back\\slash"}));
}

TEST_F(BackupTest, AttributesAndDatesComeFromTheFile) {
    Create();
    const std::string path = Put(".hidden", "h", 1600000000);
    ::chmod(path.c_str(), 0444);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    const TEffectiveFile f = effective.Files().at(0);
    // Mode 0444 lacks the owner's write bit, which gives read-only, and the leading dot gives
    // hidden. Group and others may read, so the private attribute is absent.
    EXPECT_EQ(f.Attributes, faArchive | faReadOnly | faHidden);
    EXPECT_EQ(f.FileDate, FileTimeToDayCount(1600000000));
}

// Read from the archive's bytes by the layout alone: the first file entry of the first block
// follows the 32-byte point header, the description, the name list and the data sizes.
TEST_F(BackupTest, ExecuteAndPrivateAreAttributes0x40And0x08OfTheFileEntry) {
    for (const mode_t mode : {0755, 0700, 0644, 0654, 0555, 0600, 0620}) {
        SCOPED_TRACE(mode);
        Create(true, kCompressionNone);
        ::chmod(Put("tool", "#!/bin/sh\n").c_str(), mode);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        pbf.reset();
        const std::string bytes = ReadFile(ArchivePath());
        // Makes sure the header fields read below lie within the file.
        ASSERT_GT(bytes.size(), 96u);
        const std::size_t block = 32;
        const std::size_t descriptionLength = LoadLe16(bytes.data() + block + 26);
        const std::size_t listLength = LoadLe32(bytes.data() + block + 28);
        // Finding the name list exactly here confirms the offsets before the entry is located from
        // them.
        ASSERT_EQ(bytes.substr(block + 32 + descriptionLength, listLength), "tool\r\n");
        const std::size_t entry = block + 32 + descriptionLength + listLength + 4;
        // 0x20 is always set; the owner's execute bit adds 0x40, a missing owner write bit 0x01,
        // and no read bit for group and others 0x08. So 0755 gives 0x60, 0555 gives 0x61 and 0700
        // gives 0x68. 0654 gives 0x20, as execute for the group alone does not count, and 0620
        // gives 0x28, as group write is not read.
        const std::uint32_t expected =
            0x20 | ((mode & 0100) ? 0x40 : 0) | ((mode & 0200) ? 0 : 0x01) | ((mode & 044) ? 0 : 0x08);
        EXPECT_EQ(LoadLe32(bytes.data() + entry + 8), expected);
        std::filesystem::remove(ArchivePath());
    }
}

TEST_F(BackupTest, LargeFilesAreStreamedAndReadBackExactly) {
    for (std::uint8_t compression : {kCompressionZlib, kCompressionNone}) {
        SCOPED_TRACE(static_cast<int>(compression));
        Create(true, compression);
        std::string big(5 << 20, '\0');
        // Varied bytes make a lost, repeated or misplaced piece show in the comparison, which a
        // file of zeros would hide.
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 2654435761u) >> 13);
        Put("big.bin", big);
        Put("small", "s");
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Reopen();
        // Compared inside EXPECT_TRUE so that a failure does not print five megabytes.
        EXPECT_TRUE(Content(0, "big.bin") == big);
        EXPECT_EQ(Content(0, "small"), "s");
        EXPECT_EQ(Backup(), TBackupResult::NothingNew) << "digest of the streamed file matches";
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

// The files below a folder as the file system lists them, each folder entered where it is met,
// with the archive's separator: listed apart from the program's scan.
std::vector<std::string> ListedInScanOrder(const std::filesystem::path& folder, const std::string& rel) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            // The prefix grows by one folder and its separator at each level: for d3/f3 the inner
            // call gets "d3\" and adds "d3\f3".
            const std::vector<std::string> below = ListedInScanOrder(entry.path(), rel + name + "\\");
            names.insert(names.end(), below.begin(), below.end());
        } else {
            names.push_back(rel + name);
        }
    }
    return names;
}

TEST_F(BackupTest, ManyFilesKeepScanOrderAcrossWorkers) {
    Create();
    // The files f0 to f299 are spread over d0 to d6, and each is as long as its number. Content
    // stored under the wrong name therefore shows by its length.
    for (int i = 0; i < 300; ++i)
        Put("d" + std::to_string(i % 7) + "/f" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x'));
    ASSERT_EQ(Backup(), TBackupResult::Written);
    const std::vector<std::string> stored = Report.StoredFiles;
    const std::vector<std::string> listed = ListedInScanOrder(Project(), "");
    ASSERT_EQ(listed.size(), 300u);
    // Not sorted on purpose: the order itself is under test, in the stored list and in the report.
    EXPECT_EQ(pbf->Point(0).FileList, listed);
    EXPECT_EQ(stored, listed);
    Reopen();
    for (const std::string& name : stored) {
        // The folder names contain no f, so the first one found starts the file name: "d3\f10"
        // gives 10.
        const std::size_t n = std::stoul(name.substr(name.find('f') + 1));
        EXPECT_EQ(Content(0, name), std::string(n, 'x'));
    }
}

// Taken for an empty folder, a missing one would look as if all files had been deleted. The error
// must leave the one existing point alone.
TEST_F(BackupTest, MissingProjectFolderIsAnErrorNotAnEmptyRestorePoint) {
    Create();
    Put("a", "a");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    std::filesystem::remove_all(Project());
    EXPECT_THROW(Backup(), Error);
    EXPECT_EQ(pbf->PointCount(), 1);
}

// With either method, and when the archive has grown since the last backup.
TEST_F(BackupTest, ArchiveInsideItsProjectFolderIsNotStoredInItself) {
    for (const bool hash : {true, false}) {
        SCOPED_TRACE(hash ? "hash method" : "date/size method");
        // Also removes the archive of the round before, which lay in this folder.
        std::filesystem::remove_all(Project());
        std::filesystem::create_directories(Project());
        const std::string inside = Project() + "self.pbf";
        TPBF(inside).CreateNew("Self", "", Project(), "", "", hash, kCompressionZlib);
        pbf = std::make_unique<TPBF>(inside);
        ASSERT_EQ(pbf->Open(), TOpenResult::Ok);
        Put("a.txt", "a");
        ASSERT_EQ(Backup(), TBackupResult::Written);
        EXPECT_EQ(Names(0), std::vector<std::string>{"a.txt"});
        EXPECT_TRUE(Report.Unreadable.empty());
        // The first backup made the archive grow, so this result shows that its new size and
        // digest are not taken for a change in the project.
        EXPECT_EQ(Backup(), TBackupResult::NothingNew);
        Put("b.txt", "b");
        ASSERT_EQ(Backup(), TBackupResult::Written);
        // Left unsorted: the newly stored file comes before the referenced one.
        EXPECT_EQ(Names(1), (std::vector<std::string>{"b.txt", "a.txt"}));
        pbf.reset();
    }
}

// The proposal follows the newest point, not the highest version: after 1.0.0.65535 it no longer
// starts from 3.1.4. A build already at 65535 stays there and does not wrap to 0. Without any
// point it is all zeros.
TEST_F(BackupTest, ProposedVersionRaisesTheBuild) {
    Create();
    EXPECT_EQ(VersionText(ProposedVersion(*pbf)), "0.0.0.0");
    Put("a", "a");
    Backup("", {3, 1, 4, 15});
    EXPECT_EQ(VersionText(ProposedVersion(*pbf)), "3.1.4.16");
    Put("a", "b");
    Backup("", {1, 0, 0, 65535});
    EXPECT_EQ(VersionText(ProposedVersion(*pbf)), "1.0.0.65535");
}

// A packed part as the format frames it: int32 unpacked length, then one zlib stream (header
// 78 DA, level 9) that ends exactly where the part ends. Inflated with zlib itself.
std::string InflatePart(const std::string& part) {
    EXPECT_GE(part.size(), 6u);
    // EXPECT_GE only records the failure and goes on, so this return keeps the reads below inside
    // the part. Six bytes are the length field and the two header bytes.
    if (part.size() < 6)
        return {};
    EXPECT_EQ(static_cast<unsigned char>(part[4]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(part[5]), 0xDA);
    // The buffer has exactly the promised length: a longer stream cannot reach its end, and a
    // shorter one leaves avail_out above 0.
    std::string out(LoadLe32(part.data()), '\0');
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    // zlib declares its input pointer without const but does not write through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data() + 4));
    z.avail_in = static_cast<uInt>(part.size() - 4);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "nothing follows the stream";
    EXPECT_EQ(z.avail_out, 0u) << "the length in front is the unpacked length";
    inflateEnd(&z);
    return out;
}

// A restore point block cut into its parts by the layout alone (one stored file, no references).
struct TBlockParts {
    std::int32_t BlockSize = 0;
    std::string Fixed; // bytes 4 to 26 of the point header: padding, date, version, counts
    std::string Description, List, DataSize, Entry, Data;
};

// Expects the bytes of a whole archive whose first block starts at 32. With more than one stored
// file the size table would be longer than four bytes and the cuts after it would be wrong.
TBlockParts CutBlock(const std::string& archive) {
    TBlockParts parts;
    const char* block = archive.data() + 32;
    parts.BlockSize = static_cast<std::int32_t>(LoadLe32(block));
    // These 22 bytes leave out the block size and the two lengths, since those depend on how well
    // the compressor packed.
    parts.Fixed.assign(block + 4, 22);
    std::size_t at = 32 + 32;
    const std::size_t descriptionLength = LoadLe16(block + 26);
    const std::size_t listLength = LoadLe32(block + 28);
    parts.Description = archive.substr(at, descriptionLength);
    at += descriptionLength;
    parts.List = archive.substr(at, listLength);
    at += listLength;
    parts.DataSize = archive.substr(at, 4);
    at += 4;
    parts.Entry = archive.substr(at, 32);
    at += 32;
    // The size table gives the length as stored, that is packed; the size in the entry is that of
    // the original file.
    parts.Data = archive.substr(at, LoadLe32(parts.DataSize.data()));
    return parts;
}

TEST_F(BackupTest, ZlibBlockIsLaidOutAsTheIndependentWriterLaysItOut) {
    // The point header contains the time of the backup, so the clock is fixed to match the
    // fixture; the file's date is set below for the same reason.
    SetClockForTesting([] { return 45000.25; });
    Create(true, kCompressionZlib);
    std::string notes;
    for (int i = 0; i < 40; ++i)
        notes += "A line of the zlib block fixture.\n";
    Put("notes.txt", notes, DayCountToFileTime(44999.0));
    ASSERT_EQ(Backup("zlib block\r\nsecond line", {1, 2, 3, 4}), TBackupResult::Written);
    // The replaced clock would otherwise stay in force for later tests in the same process.
    SetClockForTesting(nullptr);
    pbf.reset();

    const std::string written = ReadFile(ArchivePath());
    const std::string fixture = ReadFile(FixturePath("ZlibBlock1File.pbf"));
    // Packed bytes are not compared with the fixture, as two zlib builds may pack the same data
    // differently. Fixed fields must be equal, packed parts only after inflating.
    const TBlockParts ours = CutBlock(written), theirs = CutBlock(fixture);
    EXPECT_EQ(ours.Fixed, theirs.Fixed) << "date, version, counts";
    EXPECT_EQ(ours.Entry, theirs.Entry) << "date, attributes, size, digest";
    // Summed from our own packed lengths, since the fixture's block may differ in size.
    EXPECT_EQ(ours.BlockSize,
              static_cast<std::int32_t>(32 + ours.Description.size() + ours.List.size() + 4 + 32 + ours.Data.size()));
    EXPECT_EQ(InflatePart(ours.Description), InflatePart(theirs.Description));
    EXPECT_EQ(InflatePart(ours.List), "notes.txt\r\n");
    EXPECT_EQ(InflatePart(ours.List), InflatePart(theirs.List));
    EXPECT_TRUE(InflatePart(ours.Data) == notes);
    EXPECT_TRUE(InflatePart(theirs.Data) == notes);
    // The properties follow the block.
    EXPECT_EQ(written.substr(static_cast<std::size_t>(32 + ours.BlockSize), 4), "Test");
}

} // namespace
} // namespace vk
