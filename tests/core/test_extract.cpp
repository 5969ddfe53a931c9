/*
 * Restores files from a real archive and checks what lands on disk: contents, dates, permission
 * bits, ownership, and what happens with hostile names or symbolic links. The usual path is Put to
 * make a source file, Backup to store a restore point, EffectiveList to get the entries that point
 * shows, and ExtractInto to write one entry below a target folder. Some tests call SaveDataToFile
 * directly, without an archive. The last ones turn to reading: lists and references fetched in
 * bulk must equal the same items fetched one at a time.
 */
#include "archive_util.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/paths.h"

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {
namespace {

using Extract = ArchiveTest;

// The result of stat is ignored; st starts zeroed, so a missing file reads as time 0 and fails a
// comparison with a real date.
std::time_t MTime(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits, so results
// compare directly with octal constants.
mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST_F(Extract, WithAndWithoutPaths) {
    Create();
    Put("src/a.txt", "A", 1650000001);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    // f is bound into the list held by effective, so effective must not be reassigned while f is
    // in use.
    const TEffectiveFile f = effective.Files().at(0);
    const std::string out = FDir / "out/";
    ExtractInto(*pbf, out, f, false);
    EXPECT_EQ(ReadFile(out + "a.txt"), "A");
    ExtractInto(*pbf, out, f, true);
    EXPECT_EQ(ReadFile(out + "src/a.txt"), "A");
    // The stored date is the listed date with even seconds; it comes back exactly.
    EXPECT_EQ(MTime(out + "src/a.txt"), 1650000000);
    // The comparison of day counts is exact, without a tolerance: the restored time must convert
    // to the very same double that the list holds.
    EXPECT_EQ(FileTimeToDayCount(MTime(out + "src/a.txt")), f.FileDate);
}

TEST_F(Extract, ReplacesReadOnlyFileAndKeepsItReadOnlyAndExecutable) {
    Create();
    const std::string src = Put("tool.sh", "new", 1650000000);
    ::chmod(src.c_str(), 0555);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    const std::string out = FDir / "out/";
    // The file in the way is set to 0500, so an ordinary owner cannot open it for writing. The
    // restore has to get past that and still end up without write bits.
    FDir.Write("out/tool.sh", "old");
    ::chmod((out + "tool.sh").c_str(), 0500);
    ExtractInto(*pbf, out, effective.Files().at(0), true);
    EXPECT_EQ(ReadFile(out + "tool.sh"), "new");
    EXPECT_EQ(Mode(out + "tool.sh") & 0222, 0u) << "stored read-only";
    EXPECT_EQ(Mode(out + "tool.sh") & 0100, 0100u) << "execute bit of the replaced file kept";
    EXPECT_EQ(MTime(out + "tool.sh"), 1650000000);
}

// The mode a restored file gets: a replaced file keeps its permission bits, a new one gets the
// default; read-only takes write away, executable adds execute wherever read is granted.
TEST_F(Extract, RestoredModeKeepsTheReplacedFilesBits) {
    // The rows with -1 depend on the umask: 0666 without 022 is the 0644 expected for a new plain
    // file. Fixing it here keeps the results independent of the environment.
    const UmaskScope umask(022);
    struct Case {
        int Existing; // -1: no file there
        std::int32_t Attributes;
        mode_t Expected;
    };
    const Case cases[] = {
        {0600, faArchive, 0600},
        {0640, faArchive, 0640},
        {0750, faArchive, 0750},
        {0604, faArchive, 0604},
        {0644, faArchive | faReadOnly, 0444},
        {0600, faArchive | faExecutable, 0700},
        {0640, faArchive | faExecutable, 0750},
        {0604, faArchive | faExecutable, 0705},
        {0600, faArchive | faReadOnly | faExecutable, 0500},
        {-1, faArchive, 0644},
        {-1, faArchive | faExecutable, 0755},
        {-1, faArchive | faReadOnly | faExecutable, 0555},
    };
    int n = 0;
    // For 0640 with the executable attribute, owner and group can read, so both gain execute:
    // 0750. For 0600 with read-only and executable, execute gives 0700 and losing write gives
    // 0500. A file that already had execute bits, such as 0750, keeps them without the attribute.
    for (const Case& c : cases) {
        // The counter gives each case a fresh path, so the -1 rows really find no file there.
        const std::string path = FDir / ("f" + std::to_string(n++));
        if (c.Existing >= 0) {
            FDir.Write(FileNamePart(path), "old");
            ::chmod(path.c_str(), static_cast<mode_t>(c.Existing));
        }
        SaveDataToFile(path, "new", FileTimeToDayCount(1650000000), c.Attributes);
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(Mode(path), c.Expected) << std::oct << "existing " << c.Existing << ", attributes " << c.Attributes;
    }
}

TEST_F(Extract, OverwriteDoesNotWidenAccess) {
    // Under this umask a newly made file would be 0644, readable by everyone. Ending at 0600
    // therefore shows that the old file's bits were carried over.
    const UmaskScope umask(022);
    Create();
    Put("secret.txt", "new secret");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    const std::string out = FDir / "out/";
    FDir.Write("out/secret.txt", "old secret");
    ::chmod((out + "secret.txt").c_str(), 0600);
    effective = pbf->EffectiveList(0, true);
    ExtractInto(*pbf, out, effective.Files().at(0), true);
    EXPECT_EQ(ReadFile(out + "secret.txt"), "new secret");
    EXPECT_EQ(Mode(out + "secret.txt"), 0600u);
}

TEST_F(Extract, RootKeepsTheReplacedFilesOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    const std::string path = FDir.Write("owned.txt", "old");
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    ::chmod(path.c_str(), 0640);
    SaveDataToFile(path, "new", FileTimeToDayCount(1650000000), faArchive);
    struct stat st {};
    // Files that root creates belong to uid 0, so finding 12345 here means the ids survived the
    // replacement. Their values are arbitrary and need no matching accounts.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string fresh = FDir / "fresh.txt";
    SaveDataToFile(fresh, "new", FileTimeToDayCount(1650000000), faArchive);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // The group is left unchecked, since a new file may take it from its folder.
    EXPECT_EQ(st.st_uid, 0u) << "a new file is the restorer's";
}

// The owner's execute permission goes into the archive and comes back wherever read is granted.
TEST_F(Extract, ExecutablesComeBackExecutable) {
    const UmaskScope umask(022);
    Create();
    struct Case {
        const char* Name;
        mode_t Source;
        mode_t Restored;
    };
    // Nothing exists at the targets, so modes start from the 0644 default. 0750 comes back as
    // 0755: the owner's execute bit is kept, but the narrower group and other bits are not. 0654
    // gives execute to the group alone, so it returns as plain 0644. A source with no group or
    // other bits at all stays closed to them, as 0700 shows.
    const Case cases[] = {
        {"configure", 0755, 0755},      {"owner-only", 0700, 0700}, // private: no group or other permission
        {"group-readable", 0750, 0755}, {"group-only", 0654, 0644},
        {"read-only-tool", 0555, 0555}, {"plain.txt", 0644, 0644},
    };
    // Put returns the path it wrote, which chmod needs. The modes must be set before Backup, which
    // records them.
    for (const Case& c : cases)
        ::chmod(Put(c.Name, c.Name).c_str(), c.Source);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    const std::string out = FDir / "out/";
    for (const TEffectiveFile& f : effective.Files())
        ExtractInto(*pbf, out, f, true);
    for (const Case& c : cases)
        EXPECT_EQ(Mode(out + c.Name), c.Restored) << c.Name;
}

TEST_F(Extract, EmptyFileAndLargeFile) {
    Create();
    Put("empty", "", 1650000000);
    Put("big", std::string(3 << 20, 'b'));
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    const std::string out = FDir / "out/";
    for (const auto& f : effective.Files())
        ExtractInto(*pbf, out, f, true);
    EXPECT_EQ(ReadFile(out + "empty"), "");
    EXPECT_EQ(MTime(out + "empty"), 1650000000);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 3145728 bytes.
    EXPECT_TRUE(ReadFile(out + "big") == std::string(3 << 20, 'b'));
}

TEST_F(Extract, NamesThatLeaveTheTargetFolderAreRefused) {
    const struct {
        const char* name;
    } cases[] = {{"/tmp/x"}, {"..\\abc"}, {"C:\\abc"}, {"a\\\\bcd"}, {"a\\.\\bc"}, {"abc\\.."}, {"../abc"},
                 {""},       {"\\abc"},   {"abc\\"},   {".."},       {"."},        {"c:rel"},   {"a\\..\\..\\b"}};
    Create();
    Put("good", "g");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    // Both modes must refuse. Without paths, "..\abc" could be cut down to a harmless "abc", yet
    // it is still an error. Names that stay inside, such as "a\.\bc", are refused as well, so the
    // rule is about the form of the name and not just where it leads.
    for (const auto& c : cases)
        for (bool keepPaths : {true, false}) {
            // A copy of a genuine entry with only the name changed, so nothing but the name can
            // cause the refusal.
            TEffectiveFile f = effective.Files().at(0);
            f.Name = c.name;
            try {
                ExtractInto(*pbf, FDir / "out/", f, keepPaths);
                ADD_FAILURE() << c.name;
            } catch (const Error& e) {
                // The message is checked because another Error, such as a failed read, would
                // otherwise pass for a refusal.
                EXPECT_NE(std::string(e.what()).find("Refused to restore"), std::string::npos) << e.what();
            }
        }
    // is_empty throws for a missing folder, so the test for existence has to come first.
    EXPECT_TRUE(!std::filesystem::exists(FDir / "out") || std::filesystem::is_empty(FDir / "out"))
        << "nothing was written for them";
    EXPECT_FALSE(std::filesystem::exists(FDir / "x"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/x.vk"));
}

TEST_F(Extract, SymbolicLinkInTheTargetIsNotFollowed) {
    Create();
    Put("sub/f.txt", "inside");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    const std::string out = FDir / "out/";
    std::filesystem::create_directories(FDir / "elsewhere");
    std::filesystem::create_directories(out);
    // Makes out/sub lead to elsewhere. A restore with paths that went through it would create
    // elsewhere/f.txt, outside the target. Unlike a link in the place of the file itself, a linked
    // folder stops the restore.
    std::filesystem::create_directory_symlink(FDir / "elsewhere", out + "sub");
    EXPECT_THROW(ExtractInto(*pbf, out, effective.Files().at(0), true), Error);
    EXPECT_FALSE(std::filesystem::exists(FDir / "elsewhere/f.txt"));
}

TEST_F(Extract, SymbolicLinkInThePlaceOfTheFileIsReplacedNotFollowed) {
    Create();
    Put("f.txt", "restored");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(0, true);
    const std::string out = FDir / "out/";
    std::filesystem::create_directories(out);
    FDir.Write("elsewhere.txt", "untouched");
    std::filesystem::create_symlink(FDir / "elsewhere.txt", out + "f.txt");
    ExtractInto(*pbf, out, effective.Files().at(0), true);
    // Reading out/f.txt follows links, so it would show "restored" even if the data had gone
    // through to elsewhere.txt. This check and the last one tell the two outcomes apart.
    EXPECT_FALSE(std::filesystem::is_symlink(out + "f.txt"));
    EXPECT_EQ(ReadFile(out + "f.txt"), "restored");
    EXPECT_EQ(ReadFile(FDir / "elsewhere.txt"), "untouched");
}

TEST_F(Extract, SaveDataToFileReplacesWithDateAndAttributes) {
    const std::string path = FDir.Write("saved.txt", "old");
    const double date = FileTimeToDayCount(1650000000);
    SaveDataToFile(path, "new data", date, faReadOnly | faArchive);
    EXPECT_EQ(ReadFile(path), "new data");
    EXPECT_EQ(MTime(path), 1650000000);
    EXPECT_EQ(Mode(path) & 0222, 0u);
}

TEST_F(Extract, HistoryListsOnlyRestorePointsThatStoreTheFile) {
    Create();
    Put("f", "v0");
    Put("other", "o0");
    ASSERT_EQ(Backup(), TBackupResult::Written); // 0: f stored
    Put("other", "o1");
    ASSERT_EQ(Backup(), TBackupResult::Written); // 1
    Put("other", "o2");
    ASSERT_EQ(Backup(), TBackupResult::Written); // 2
    Put("f", "v3");
    ASSERT_EQ(Backup(), TBackupResult::Written); // 3: f stored
    Put("other", "o4");
    ASSERT_EQ(Backup(), TBackupResult::Written); // 4
    std::vector<int> history;
    // FindStoredFile yields nothing for a point that merely refers to an older copy, so points 1,
    // 2 and 4, where only "other" changed, drop out.
    for (int p = 0; p < pbf->PointCount(); ++p)
        if (auto stored = pbf->FindStoredFile(p, "f"))
            history.push_back(p);
    EXPECT_EQ(history, (std::vector<int>{0, 3}));
    EXPECT_EQ(pbf->ReadContent(*pbf->FindStoredFile(3, "f")), "v3");
}

// A list is a value: reading another restore point's list leaves one taken before as it was, a
// copy finds by name in its own files, and each says which restore point it shows.
TEST_F(Extract, EffectiveListsAreValuesOfTheirRestorePoint) {
    Create();
    Put("a", "1");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Put("b", "2");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Reopen();
    const TEffectiveList first = pbf->EffectiveList(0, true);
    const TEffectiveList second = pbf->EffectiveList(1, true);
    EXPECT_EQ(first.Point(), 0);
    EXPECT_EQ(second.Point(), 1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first.Find("b"), nullptr);
    const TEffectiveList copy = second;
    // Compares addresses, not names: a copy that kept lookups into the files of second would find
    // equal names at the wrong place.
    for (std::size_t k = 0; k < copy.size(); ++k)
        EXPECT_EQ(copy.Find(copy[k].Name), &copy[k]) << "a copy's lookups point into its own files";
    EXPECT_EQ(copy.Find("c"), nullptr);
}

// Records are read in runs when they lie close together; small and large files side by side,
// and references into older restore points, must still give each entry its own record.
TEST_F(Extract, EffectiveListMatchesEveryRecordReadAlone) {
    Create();
    std::map<std::string, std::string> files;
    // The seven sizes repeat over 40 files, so f0 is empty, f6 has 1500000 bytes and f7 is empty
    // again. That places tiny records next to large ones.
    const std::size_t sizes[] = {0, 10, 100, 5000, 9000, 20000, 1500000};
    for (int i = 0; i < 40; ++i)
        files["f" + std::to_string(i)] = RandomBytes(sizes[i % 7], static_cast<unsigned>(i));
    std::vector<std::map<std::string, std::string>> expected;
    for (int point = 0; point < 3; ++point) {
        for (const auto& [name, data] : files)
            Put(name, data, 1700000000 + point * 10);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        // Saved before the loop below changes files, so expected[point] is what this restore point
        // holds. The new size always comes from another slot than the first one: after point 0, f0
        // goes from sizes[0] to sizes[1], 0 to 10 bytes. Content thus differs even where the seed
        // repeats.
        expected.push_back(files);
        // Every third file changes, so later restore points mix new records and references.
        for (int i = point; i < 40; i += 3)
            files["f" + std::to_string(i)] =
                RandomBytes(sizes[(i + point + 1) % 7], static_cast<unsigned>(100 * point + i));
    }
    Reopen();
    // Goes from newest to oldest, so no list can rely on an older one having been read first.
    for (int point = 2; point >= 0; --point) {
        effective = pbf->EffectiveList(point, true);
        ASSERT_EQ(static_cast<int>(effective.size()), 40);
        for (const TEffectiveFile& file : effective.Files()) {
            // PointIndex and FileIndex name the place where the record is stored, which may be in
            // an older point than the one listed.
            const TEffectiveFile alone = pbf->ResolveReference({file.PointIndex, file.FileIndex});
            EXPECT_EQ(file.Name, alone.Name);
            EXPECT_EQ(file.Size, alone.Size);
            EXPECT_EQ(file.FileDate, alone.FileDate);
            EXPECT_TRUE(DigestsEqual(file.Digest, alone.Digest)) << file.Name;
            EXPECT_EQ(file.Size, static_cast<std::int64_t>(expected[point][file.Name].size())) << file.Name;
            EXPECT_EQ(pbf->ReadContent(file), expected[point][file.Name]) << file.Name;
        }
    }
}

TEST_F(Extract, ReferencesReadInRunsMatchEachBlockReadAlone) {
    Create();
    for (int i = 0; i < 30; ++i)
        Put("f" + std::to_string(i), "first " + std::to_string(i), 1700000000);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    // Small changes keep neighbouring blocks' references close together; a large file that does
    // not pack puts them too far apart for one read.
    for (int point = 1; point < 12; ++point) {
        // Points 4 and 8 store 200000 random bytes and the others 10, giving both short and long
        // gaps between reference blocks.
        const std::size_t size = point % 4 == 0 ? 200000 : 10;
        Put("f" + std::to_string(point), RandomBytes(size, static_cast<unsigned>(point)), 1700000000 + point * 10);
        ASSERT_EQ(Backup(), TBackupResult::Written);
    }
    Reopen();
    // Both ends are inclusive; {7, 7} reads a single point.
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{0, 11}, {1, 11}, {3, 5}, {7, 7}}) {
        SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
        int next = first;
        pbf->ForEachPointReferences(first, last, [&](int point, const std::vector<TFileReference>& refs) {
            // Points must arrive one by one in ascending order. A failed ASSERT leaves only this
            // callback, not the test, so the walk carries on.
            ASSERT_EQ(point, next++);
            const std::vector<TFileReference> alone = pbf->PointReferences(point);
            ASSERT_EQ(refs.size(), alone.size());
            for (std::size_t k = 0; k < refs.size(); ++k) {
                EXPECT_EQ(refs[k].PointIndex, alone[k].PointIndex);
                EXPECT_EQ(refs[k].FileIndex, alone[k].FileIndex);
            }
        });
        // For 3 to 5 next must end at 6. This catches a walk that stops early or never calls back,
        // which the checks inside the callback cannot see.
        EXPECT_EQ(next, last + 1);
    }
    // Twelve points have indexes 0 to 11, so 12 is out of range and must throw instead of being
    // cut to the last point.
    EXPECT_THROW(pbf->ForEachPointReferences(0, 12, [](int, const std::vector<TFileReference>&) {}), Error);
}

} // namespace
} // namespace vk
