/*
 * Checks what opening an archive and reading from it yields: stored fields, the file list of a
 * restore point, damage reports, locking and leftover journals. Most tests open an archive, ask
 * EffectiveList for the files as of one restore point and pass its entries on to ReadContent or
 * ExtractInto. An archive admits one writer at a time, while readers are let in beside it. Opening
 * can also change the file, since a leftover journal may be rolled back at that moment.
 */
#include "archive/check.h"
#include "archive/journal.h"
#include "archive/pbf.h"
#include "archive_util.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vk {
namespace {

// Copies a fixture to a temporary folder so that opening it (read-write) changes nothing here.
class FixtureTest : public ::testing::Test {
protected:
    // The fixtures name a project folder that does not exist, so a successful Open gives NoFolder
    // here instead of Ok. The archive is open and readable all the same.
    std::unique_ptr<TPBF> OpenFixture(const std::string& name, TOpenResult expected = TOpenResult::NoFolder) {
        const std::string path = FDir / name;
        std::filesystem::copy_file(FixturePath(name), path);
        auto pbf = std::make_unique<TPBF>(path);
        EXPECT_EQ(pbf->Open(), expected);
        return pbf;
    }
    TempDir FDir;
    TEffectiveList effective; // the list a test read last
};

TEST_F(FixtureTest, UncompressedArchiveReadsEveryField) {
    auto pbf = OpenFixture("Uncompressed2Points.pbf");
    EXPECT_EQ(pbf->ProjectName(), "Demo");
    EXPECT_EQ(pbf->Properties().Description, "Fixture project");
    EXPECT_EQ(pbf->ProjectFolder(), "/nonexistent/vorkeep-fixture/");
    EXPECT_EQ(pbf->Properties().ExcludeMasks, TStringList{"*.obj"});
    EXPECT_EQ(pbf->Properties().ExcludeFolders, TStringList{"bin\\"});
    EXPECT_TRUE(pbf->HasFlag(pfCompareByHash));
    EXPECT_EQ(pbf->Compression(), kCompressionNone);
    EXPECT_DOUBLE_EQ(pbf->Created(), 46000.5);

    ASSERT_EQ(pbf->PointCount(), 2);
    EXPECT_EQ(pbf->PointVersionText(0), "1.0.0.1");
    EXPECT_EQ(pbf->PointVersionText(1), "1.0.0.2");
    EXPECT_EQ(pbf->PointDescription(1), "second\r\nline");
    EXPECT_DOUBLE_EQ(pbf->PointDate(0), 45000.25);
    EXPECT_EQ(pbf->PointNewCount(0), 3);
    // Restore point 1 stores a.txt anew and merely refers to src\b.c in restore point 0, hence one
    // reference.
    EXPECT_EQ(pbf->PointRefCount(1), 1);
    EXPECT_EQ(pbf->PointSize(0), 183);

    ASSERT_EQ(pbf->ToDoItems().size(), 2u);
    // The text holds &ret; as plain characters and must come back that way, while the second item
    // has a real line break. Mixing up the two would show in one of them.
    EXPECT_EQ(pbf->ToDoItems()[0].Text, "fix &ret; bug");
    EXPECT_EQ(pbf->ToDoItems()[0].Category, "core");
    EXPECT_EQ(pbf->ToDoItems()[0].DonePoint, 1);
    EXPECT_EQ(pbf->ToDoItems()[0].Color, 0x0000FF);
    EXPECT_EQ(pbf->ToDoItems()[1].Text, "line1\r\nline2 & more");
    EXPECT_EQ(pbf->ToDoItems()[1].Category, "");
    EXPECT_EQ(pbf->ToDoItems()[1].DonePoint, -1);
    EXPECT_EQ(pbf->ToDoItems()[1].Id, 1);

    // Five dead bytes follow the ToDo section.
    EXPECT_EQ(pbf->ArchiveSize(), 462);
    // DataSize leaves the dead bytes out: 462 - 5 = 457. ArchiveSize is the length of the whole
    // file.
    EXPECT_EQ(pbf->DataSize(), 457);
}

TEST_F(FixtureTest, EffectiveListsResolveReferencesAndDeletions) {
    auto pbf = OpenFixture("Uncompressed2Points.pbf");
    effective = pbf->EffectiveList(0, true);
    ASSERT_EQ(static_cast<int>(effective.size()), 3);
    EXPECT_EQ(effective.Files().at(1).Name, "src\\b.c");
    EXPECT_EQ(effective.Files().at(1).Attributes, 0x21);
    EXPECT_EQ(pbf->ReadContent(effective.Files().at(1)), "int main;\n");
    // An empty file has an entry like the others and reads as empty text. It is the one deleted in
    // restore point 1.
    EXPECT_EQ(pbf->ReadContent(effective.Files().at(2)), "");

    // The list of restore point 1 joins its own files with those it refers to. PointIndex and
    // FileIndex of an entry tell where the content lies, so src\b.c still points to file 1 of
    // restore point 0 and keeps the date stored there.
    effective = pbf->EffectiveList(1, true);
    ASSERT_EQ(static_cast<int>(effective.size()), 2) << "empty was deleted";
    const TEffectiveFile a = effective.Files().at(0);
    const TEffectiveFile b = effective.Files().at(1);
    EXPECT_EQ(a.Name, "a.txt");
    EXPECT_EQ(a.PointIndex, 1);
    EXPECT_EQ(pbf->ReadContent(a), "hello world");
    EXPECT_EQ(b.Name, "src\\b.c");
    EXPECT_EQ(b.PointIndex, 0);
    EXPECT_EQ(b.FileIndex, 1);
    EXPECT_DOUBLE_EQ(b.FileDate, 44999.0);
}

// The lookup does not follow references: a null result means that the restore point stores no
// content under this name, not that the file was absent from the project then. EffectiveList
// answers the latter.
TEST_F(FixtureTest, FindStoredFileSearchesOnlyTheRestorePointsOwnFiles) {
    auto pbf = OpenFixture("Uncompressed2Points.pbf");
    EXPECT_NE(pbf->FindStoredFile(0, "src\\b.c"), nullptr);
    EXPECT_EQ(pbf->FindStoredFile(1, "src\\b.c"), nullptr) << "only referenced there";
    auto a = pbf->FindStoredFile(1, "a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pbf->ReadContent(*a), "hello world");
    EXPECT_EQ(pbf->FindStoredFile(0, "A.TXT"), nullptr) << "names compare with case";
}

TEST_F(FixtureTest, AttributeExecutableComesBackAsExecuteWhereReadIsGranted) {
    // The modes of extracted files depend on the umask, so it is fixed for the extraction. It
    // belongs to the whole process and is put back before the checks.
    const mode_t old = ::umask(022);
    auto pbf = OpenFixture("Executable1Point.pbf");
    effective = pbf->EffectiveList(0, true);
    const std::string out = FDir / "out/";
    for (const TEffectiveFile& f : effective.Files())
        ExtractInto(*pbf, out, f, true);
    ::umask(old);
    // Under 022 a plain file gets 0644. Execute is added wherever read is granted, which makes
    // 0755 for build.sh; tool has no write bits either and ends at 0555.
    const std::pair<const char*, mode_t> expected[] = {{"build.sh", 0755}, {"tool", 0555}, {"notes.txt", 0644}};
    for (const auto& [name, mode] : expected) {
        struct stat st {};
        ASSERT_EQ(::stat((out + name).c_str(), &st), 0) << name;
        // The mask drops the file type bits that stat returns along with the permissions.
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
}

TEST_F(FixtureTest, ZlibArchiveWithoutToDoSection) {
    auto pbf = OpenFixture("Zlib1PointNoToDo.pbf");
    EXPECT_EQ(pbf->Compression(), kCompressionZlib);
    EXPECT_FALSE(pbf->HasFlag(pfCompareByHash));
    EXPECT_EQ(pbf->Properties().Description, "A description long enough to be packed");
    EXPECT_TRUE(pbf->ToDoItems().empty());
    EXPECT_EQ(pbf->PointVersionText(0), "2.5.1.300");
    EXPECT_EQ(pbf->DataSize(), pbf->ArchiveSize());
    effective = pbf->EffectiveList(0, true);
    ASSERT_EQ(static_cast<int>(effective.size()), 2);
    std::string big;
    for (int i = 0; i < 20; ++i)
        big += "The quick brown fox jumps over the lazy dog.\n";
    EXPECT_EQ(pbf->ReadContent(effective.Files().at(0)), big);
    EXPECT_EQ(pbf->ReadContent(effective.Files().at(1)), "abcd");

    // Saving the ToDo list appends the missing section.
    const std::int64_t before = pbf->ArchiveSize();
    pbf->SaveToDo({{0, -1, 0xFF0000, "new", "cat"}});
    EXPECT_GT(pbf->ArchiveSize(), before);
    // The archive has to be released before the second object opens it for writing, or that Open
    // would give Failed.
    pbf->Close();
    TPBF again(pbf->FileName());
    ASSERT_EQ(again.Open(), TOpenResult::NoFolder);
    ASSERT_EQ(again.ToDoItems().size(), 1u);
    EXPECT_EQ(again.ToDoItems()[0].Text, "new");
}

// Packed texts whose length prefix claims (and whose stream yields) more than the field can hold:
// 20 million names for one stored file, 3 MB descriptions, lists and ToDo texts. Opening and the
// check report the damage and the text it is in, without unpacking more than the bound.
TEST_F(FixtureTest, PackedTextsLongerThanTheirFieldsAreDamage) {
    const std::pair<const char*, const char*> cases[] = {
        {"HostileNameList.pbf", "the name list of restore point 0"},
        {"HostileSmallNameList.pbf", "the name list of restore point 0"},
        {"HostilePointDescription.pbf", "the description of restore point 0"},
        {"HostileProjectDescription.pbf", "the project description"},
        {"HostileMasks.pbf", "the exclude masks"},
        {"HostileFolders.pbf", "the excluded folders"},
        {"HostileToDo.pbf", "the ToDo list"},
    };
    for (const auto& [fixture, text] : cases) {
        SCOPED_TRACE(fixture);
        const std::string damage = std::string("The archive is damaged: ") + text + " cannot be unpacked.";
        const std::string path = FDir / fixture;
        std::filesystem::copy_file(FixturePath(fixture), path);
        // Both ways of opening have to refuse with the same text, so neither a reader nor a writer
        // gets to work on the damaged archive.
        for (const bool readOnly : {true, false}) {
            TPBF pbf(path);
            try {
                pbf.Open(readOnly);
                ADD_FAILURE() << "opened";
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), damage);
            }
            // After the exception the object counts as closed, so a caller need not tidy up a
            // half-opened archive.
            EXPECT_FALSE(pbf.IsOpen());
        }
        // The check does not pass the exception on. It turns the failure to open into a single
        // finding, with the same text behind a prefix.
        const std::vector<TFinding> findings = CheckArchive(path, true);
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_TRUE(findings[0].Damage);
        EXPECT_EQ(findings[0].Text, "The archive does not open: " + damage);
    }
}

// A missing, foreign or locked file is reported through the result of Open; a file too short to
// read throws instead.
TEST(OpenResults, MissingShortForeignAndLocked) {
    TempDir dir;
    TPBF missing(dir / "none.pbf");
    EXPECT_EQ(missing.Open(), TOpenResult::Missing);
    EXPECT_FALSE(missing.IsOpen());
    // Closing an archive that was never open is allowed.
    missing.Close();

    // Three bytes begin like an archive but fall short of the 32-byte header, so reading fails.
    // The foreign file below has the full 32 bytes and a wrong beginning, which gives NotArchive.
    TPBF shortFile(dir.Write("short.pbf", "PBF"));
    try {
        shortFile.Open();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }

    TPBF foreign(dir.Write("foreign.pbf", std::string(32, 'x')));
    EXPECT_EQ(foreign.Open(), TOpenResult::NotArchive);
    foreign.Close();

    const std::string path = dir / "a.pbf";
    std::filesystem::copy_file(FixturePath("Uncompressed2Points.pbf"), path);
    TPBF first(path);
    EXPECT_EQ(first.Open(), TOpenResult::NoFolder);
    TPBF second(path);
    EXPECT_EQ(second.Open(), TOpenResult::Failed) << "a second writer is refused";
    TPBF reader(path);
    EXPECT_EQ(reader.Open(true), TOpenResult::NoFolder) << "readers are not blocked";
    EXPECT_EQ(reader.PointCount(), 2);
    first.Close();
    // An object whose Open gave Failed can try again once the writer is gone. The reader is still
    // open at this point and does not stand in its way.
    EXPECT_EQ(second.Open(), TOpenResult::NoFolder);
}

TEST(EmptyTable, QueriesGiveTheirDefaults) {
    TempDir dir;
    TPBF pbf(dir / "e.pbf");
    pbf.CreateNew("E", "", dir.Path(), "", "", true, kCompressionZlib);
    ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
    EXPECT_EQ(pbf.PointCount(), 0);
    // Without restore points the table ends where the 32-byte header does.
    EXPECT_EQ(pbf.PointsEnd(), 32);
    // On an empty table -1, the index of the last restore point, is accepted and gives an empty
    // list. On a table with restore points the same index is an error, as the next test shows.
    const TEffectiveList effective = pbf.EffectiveList(-1, true);
    EXPECT_EQ(static_cast<int>(effective.size()), 0);
    EXPECT_EQ(effective.Point(), -1);
}

// Every method given a restore point index outside the table refuses it the same way: on an
// empty table, and before and past the ends of a full one.
TEST_F(FixtureTest, RestorePointIndexOutsideTheTableIsOneError) {
    auto full = OpenFixture("Uncompressed2Points.pbf");
    TPBF empty(FDir / "e.pbf");
    empty.CreateNew("E", "", FDir.Path(), "", "", true, kCompressionZlib);
    ASSERT_EQ(empty.Open(), TOpenResult::Ok);
    // Does nothing, because the error has to come from the index and not from the callback.
    const auto none = [](int, const std::vector<TFileReference>&) {};
    const struct {
        const char* Name;
        std::function<void(const TPBF&, int)> Query;
    } queries[] = {
        {"PointDate", [](const TPBF& p, int i) { (void)p.PointDate(i); }},
        {"PointSize", [](const TPBF& p, int i) { (void)p.PointSize(i); }},
        {"PointNewCount", [](const TPBF& p, int i) { (void)p.PointNewCount(i); }},
        {"PointRefCount", [](const TPBF& p, int i) { (void)p.PointRefCount(i); }},
        {"PointDescription", [](const TPBF& p, int i) { (void)p.PointDescription(i); }},
        {"PointVersion", [](const TPBF& p, int i) { (void)p.PointVersion(i); }},
        {"PointVersionText", [](const TPBF& p, int i) { (void)p.PointVersionText(i); }},
        {"Point", [](const TPBF& p, int i) { (void)p.Point(i); }},
        {"PointReferences", [](const TPBF& p, int i) { (void)p.PointReferences(i); }},
        {"ForEachPointReferences", [&](const TPBF& p, int i) { p.ForEachPointReferences(i, i, none); }},
        {"FindStoredFile", [](const TPBF& p, int i) { (void)p.FindStoredFile(i, "a.txt"); }},
        {"EffectiveList", [](const TPBF& p, int i) { (void)p.EffectiveList(i, true); }},
    };
    // The empty table has no valid index, so 0 is already outside; the full one holds 0 and 1, so
    // -1 and 2 lie just past its ends. The pair of the empty table and -1 is absent because
    // EffectiveList accepts it.
    const std::pair<const TPBF*, int> outside[] = {{&empty, 0}, {&empty, 7}, {full.get(), -1}, {full.get(), 2}};
    for (const auto& q : queries)
        for (const auto& [pbf, index] : outside) {
            SCOPED_TRACE(std::string(q.Name) + "(" + std::to_string(index) + ")");
            try {
                q.Query(*pbf, index);
                ADD_FAILURE() << "no error";
            } catch (const NoRestorePointError& e) {
                EXPECT_EQ(std::string(e.what()), "There is no restore point " + std::to_string(index) + ".");
            }
        }
    // A file said to lie in a restore point the table does not hold.
    TEffectiveFile stray;
    // StoredData takes the index from the entry instead of a parameter, so it is checked apart
    // from the table of queries.
    stray.PointIndex = 2;
    EXPECT_THROW((void)full->StoredData(stray), NoRestorePointError);
}

// A reader that meets a leftover journal: it rolls the archive back when it could write it, and
// reads the old state through the journal when a writer holds it.
class LeftoverJournal : public ArchiveTest {
protected:
    void SetUp() override {
        Create(true, kCompressionNone);
        Put("a.txt", "alpha");
        ASSERT_EQ(Backup("first"), TBackupResult::Written);
        // Gives up the writer's hold, so that each test decides for itself whether a writer is
        // present. FBytes then keeps the whole file as a rollback has to restore it.
        pbf.reset();
        FBytes = ReadFile(ArchivePath());
    }
    // Leaves the archive as a writer that died in the middle of a change would: the journal is
    // there, and the bytes behind the header are spoilt.
    void InterruptChange() const {
        auto file = PosixFileSystem().Open(ArchivePath(), TOpenMode::ReadWrite);
        // The journal has to be begun before the writes below, since it saves the old bytes from
        // 32 up to the end. It goes out of scope without being completed, so its file stays on
        // disk.
        auto journal = TJournal::Begin(PosixFileSystem(), ArchivePath() + "-journal", *file, 32,
                                       static_cast<std::int64_t>(FBytes.size()));
        const std::string garbage(FBytes.size() - 32, '\x7f');
        file->WriteAt(garbage.data(), garbage.size(), 32);
        // Two bytes past the old end make the file longer, so restoring the old contents is not
        // enough: the length has to go back too.
        file->WriteAt("zz", 2, static_cast<std::int64_t>(FBytes.size()));
    }
    // A failed ASSERT ends this helper but not the test that called it, whose own checks still
    // run.
    void ExpectOldState(TPBF& reader) {
        ASSERT_EQ(reader.Open(true), TOpenResult::Ok);
        ASSERT_EQ(reader.PointCount(), 1);
        EXPECT_EQ(reader.PointDescription(0), "first");
        effective = reader.EffectiveList(0, true);
        EXPECT_EQ(reader.ReadContent(effective.Files().at(0)), "alpha");
    }
    std::string FBytes;
};

TEST_F(LeftoverJournal, AReaderThatCouldWriteRollsBackOnTheSpot) {
    InterruptChange();
    TPBF reader(ArchivePath());
    // Even a read-only Open writes here: with no writer around it restores the archive and removes
    // the journal before the contents are read.
    ExpectOldState(reader);
    EXPECT_FALSE(std::filesystem::exists(ArchivePath() + "-journal"));
    EXPECT_TRUE(ReadFile(ArchivePath()) == FBytes) << "the file on disk is whole again";
}

TEST_F(LeftoverJournal, BesideAWriterAReaderReadsThroughTheJournal) {
    TPBF writer(ArchivePath());
    ASSERT_EQ(writer.Open(), TOpenResult::Ok);
    // The change goes through a handle of its own; writer merely holds the archive. That hold
    // makes the reader leave both files alone and take the old bytes from the journal.
    InterruptChange();
    TPBF reader(ArchivePath());
    ExpectOldState(reader);
    EXPECT_TRUE(std::filesystem::exists(ArchivePath() + "-journal")) << "only the lock holder may roll back";
    // The spoilt bytes are still on disk, so what the reader saw cannot have come from the archive
    // file alone.
    EXPECT_FALSE(ReadFile(ArchivePath()) == FBytes);
}

} // namespace
} // namespace vk
