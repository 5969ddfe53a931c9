#include "archive/pbf.h"
#include "archive_util.h"
#include "support/errors.h"
#include "support/lebytes.h"
#include "support/zlib_pack.h"
#include "test_util.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace vk {
namespace {

// The low byte comes first: 4 becomes 04 00.
std::string Le16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

TEST(CreateNew, WritesHeaderPropertiesAndAnEmptyToDoSection) {
    TempDir dir;
    const std::string path = dir / "n.pbf";
    TPBF(path).CreateNew("Name", "Desc", "/p/", "*.obj\r\n*.tmp", "bin\\", false, kCompressionNone);
    const std::string bytes = ReadFile(path);
    // The lists are stored with a line break after the last line too, although the caller passes
    // none there. The lengths in the header count it: 14 bytes for the masks and 6 for the folder.
    const std::string masks = "*.obj\r\n*.tmp\r\n";
    const std::string folders = "bin\\\r\n";
    std::string expected = "PBF";
    expected += '\0'; // flags: compare by size and date
    expected += '\0'; // compression none
    // The lengths of name, description and project folder. The name has one byte, the other two
    // have two bytes each.
    expected += '\4' + Le16(4) + Le16(3) + std::string(6, '\0');
    // The moment of creation cannot be known beforehand, so these eight bytes are taken from the
    // file itself. The last check of the test looks at their value instead.
    expected += bytes.substr(16, 8); // creation date
    expected += Le16(static_cast<std::uint16_t>(masks.size())) + Le16(static_cast<std::uint16_t>(folders.size()));
    expected += Le16(0) + std::string(2, '\0');
    expected += "Name/p/Desc" + masks + folders + std::string(4, '\0');
    EXPECT_EQ(bytes, expected);
    EXPECT_GT(LoadLeDouble(bytes.data() + 16), 40000.0);
}

TEST(CreateNew, PacksPropertiesWithZlibAndSetsTheHashFlag) {
    TempDir dir;
    const std::string path = dir / "z.pbf";
    TPBF(path).CreateNew("N", "a long project description", "/p/", "", "", true, kCompressionZlib);
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(bytes[4], 1);
    const std::string packed = CompressString("a long project description");
    // The header holds the packed length, not that of the text, as a reader has to know how many
    // bytes to take.
    EXPECT_EQ(LoadLe16(bytes.data() + 6), packed.size());
    // Name and project folder stay unpacked, so the description begins behind the 32 header bytes,
    // 1 byte for N and 3 for /p/, at offset 36.
    EXPECT_EQ(bytes.substr(32 + 1 + 3, packed.size()), packed);
    EXPECT_EQ(bytes.size(), 32 + 1 + 3 + packed.size() + 4);
}

TEST(CreateNew, ReplacesAnExistingFileAndRejectsOverlongNames) {
    TempDir dir;
    // The old file need not be an archive to be replaced.
    const std::string path = dir.Write("x.pbf", std::string(1000, 'x'));
    TPBF(path).CreateNew("N", "", "/p/", "", "", true, kCompressionZlib);
    EXPECT_EQ(ReadFile(path).substr(0, 3), "PBF");
    // The length of the name has a single byte in the header, so 255 is the most it can express
    // and 256 has to be refused.
    EXPECT_THROW(TPBF(dir / "y.pbf").CreateNew(std::string(256, 'n'), "", "/p/", "", "", true, 1), Error);
    // Compression is 0 for none or 1 for zlib; another number is refused.
    EXPECT_THROW(TPBF(dir / "y.pbf").CreateNew("n", "", "/p/", "", "", true, 2), Error);
}

TEST(CreateNew, NeverReplacesAnArchiveAWriterHolds) {
    TempDir dir;
    const std::string path = dir / "held.pbf";
    TPBF(path).CreateNew("Held", "", dir.Path(), "", "", true, kCompressionZlib);
    const std::string before = ReadFile(path);
    TPBF writer(path);
    ASSERT_EQ(writer.Open(), TOpenResult::Ok);
    try {
        TPBF(path).CreateNew("Other", "", dir.Path(), "", "", true, kCompressionZlib);
        ADD_FAILURE() << "an archive a writer holds was replaced";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), kFailedToOpenFile);
    }
    EXPECT_EQ(ReadFile(path), before);
    // The refusal must not leave a half-made replacement beside the archive either.
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    TPBF reader(path);
    ASSERT_EQ(reader.Open(true), TOpenResult::Ok);
    // The reader stays open from here on, so the replacement and the new writer show that a reader
    // blocks neither of them.
    writer.Close();
    TPBF(path).CreateNew("Other", "", dir.Path(), "", "", true, kCompressionZlib);
    ASSERT_EQ(writer.Open(), TOpenResult::Ok) << "readers do not hold it";
    EXPECT_EQ(writer.ProjectName(), "Other");
}

TEST(CreateNew, NamesWhatIsInTheWayOfAReplacement) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.pbf");
    try {
        TPBF(dir / "folder.pbf").CreateNew("N", "", dir.Path(), "", "", true, kCompressionZlib);
        ADD_FAILURE() << "a folder was taken for an archive";
    } catch (const Error& e) {
        // The end of the message is the system's own text for the error, so the user learns what
        // is in the way.
        EXPECT_EQ(std::string(e.what()), "Cannot replace \"" + dir / "folder.pbf" + "\": Is a directory");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.pbf"));
}

class WriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The long unpacked description leaves room for tests that store something shorter.
        TPBF(Path()).CreateNew("Project", std::string(200, 'd'), FDir.Path(), "", "", true, kCompressionNone);
        ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
    }
    std::string Path() const { return FDir / "w.pbf"; }
    // Declared before pbf, which takes its path from it. Members are destroyed in reverse order,
    // so the archive object goes before its folder.
    TempDir FDir;
    TPBF pbf{FDir / "w.pbf"};
};

TEST_F(WriteTest, ShorterPropertiesLeaveDeadBytes) {
    const std::int64_t before = pbf.ArchiveSize();
    // The description shrinks from 200 bytes to 5, while the mask and the folder add 7 and 6 with
    // their line breaks: 182 bytes fewer in all. The file keeps its length and the surplus becomes
    // dead bytes.
    pbf.SetProperties({"Project", "short", FDir.Path(), {"*.bak"}, {"obj\\"}});
    EXPECT_EQ(pbf.ArchiveSize(), before);
    EXPECT_LT(pbf.DataSize(), before);
    TPBF again(Path());
    // The write hold has to be given up before again can open the archive.
    pbf.Close();
    ASSERT_EQ(again.Open(), TOpenResult::Ok);
    EXPECT_EQ(again.Properties().Description, "short");
    EXPECT_EQ(again.Properties().ExcludeMasks, TStringList{"*.bak"});
    EXPECT_EQ(again.Properties().ExcludeFolders, TStringList{"obj\\"});
    // Cuts the dead bytes off, after which both sizes agree.
    again.Shrink();
    EXPECT_EQ(again.ArchiveSize(), again.DataSize());
}

// Each property changed alone, in both compressions: the change is what a reopened archive reads,
// and the properties left alone read as they were.
TEST(SetProperties, OneChangedPropertySurvivesReopening) {
    // The lists are kept as text because CreateNew takes them so; SetProperties takes them split,
    // hence the calls to SplitListText.
    struct TProps {
        std::string Name, Description, Masks, Folders;
    };
    // The changed values are partly longer, partly shorter and partly empty, so the stored texts
    // have to grow as well as shrink without harming their neighbours.
    const TProps base{"Project", "About it", "*.o\r\n*.tmp", "bin\\\r\nobj\\"};
    const struct {
        const char* what;
        TProps next;
    } cases[] = {
        {"name only", {"Renamed", base.Description, base.Masks, base.Folders}},
        {"description only", {base.Name, "Another text", base.Masks, base.Folders}},
        {"masks only", {base.Name, base.Description, "*.bak", base.Folders}},
        {"masks emptied", {base.Name, base.Description, "", base.Folders}},
        {"folders only", {base.Name, base.Description, base.Masks, "build\\\r\ndist\\\r\nout\\"}},
        {"folders emptied", {base.Name, base.Description, base.Masks, ""}},
    };
    for (std::uint8_t compression : {kCompressionNone, kCompressionZlib})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (compression == kCompressionZlib ? ", zlib" : ", unpacked"));
            TempDir dir;
            const std::string path = dir / "p.pbf";
            TPBF(path).CreateNew(base.Name, base.Description, dir.Path(), base.Masks, base.Folders, false, compression);
            {
                // The inner block ends this object's life and with it the write hold, so the
                // archive can be opened again below.
                TPBF pbf(path);
                ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
                pbf.SetProperties({c.next.Name, c.next.Description, dir.Path(), SplitListText(c.next.Masks),
                                   SplitListText(c.next.Folders)});
            }
            TPBF again(path);
            ASSERT_EQ(again.Open(), TOpenResult::Ok);
            EXPECT_EQ(again.ProjectName(), c.next.Name);
            EXPECT_EQ(again.Properties().Description, c.next.Description);
            EXPECT_EQ(again.Properties().ExcludeMasks, SplitListText(c.next.Masks));
            EXPECT_EQ(again.Properties().ExcludeFolders, SplitListText(c.next.Folders));
            EXPECT_EQ(again.ProjectFolder(), dir.Path());
        }
}

TEST_F(WriteTest, ToDoTextsSurviveEscaping) {
    // Several texts contain the characters of the escapes themselves. If & were stored as it is, a
    // typed &ret; would come back as a line break.
    const std::vector<std::string> texts = {"plain", "&ret;", "&\r\n", "a & b", "two\r\nlines", "", "&amp;ret;"};
    std::vector<TToDoItem> items;
    for (std::size_t i = 0; i < texts.size(); ++i)
        items.push_back({static_cast<int>(i), static_cast<int>(i) - 1, 0x008000, texts[i], "c" + std::to_string(i)});
    pbf.SaveToDo(std::move(items));
    pbf.Close();
    ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
    ASSERT_EQ(pbf.ToDoItems().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(pbf.ToDoItems()[i].Text, texts[i]);
        EXPECT_EQ(pbf.ToDoItems()[i].Category, "c" + std::to_string(i));
        EXPECT_EQ(pbf.ToDoItems()[i].DonePoint, static_cast<int>(i) - 1);
        EXPECT_EQ(pbf.ToDoItems()[i].Id, static_cast<int>(i));
    }
}

TEST_F(WriteTest, ToDoEscapingIsByteExact) {
    // The & has to be escaped before the line breaks. The other way round, the & of a fresh &ret;
    // would be escaped again and the text would become &amp;&amp;ret;.
    EXPECT_EQ(EscapeToDoText("&\r\n"), "&amp;&ret;");
    EXPECT_EQ(EscapeToDoText("&ret;"), "&amp;ret;");
    // Unescaping must stop after one step: the &ret; that appears here is text and not yet another
    // line break.
    EXPECT_EQ(UnescapeToDoText("&amp;ret;"), "&ret;");
    pbf.SaveToDo({{0, -1, 0xFF, "&\r\n", "cat"}});
    const std::string bytes = ReadFile(Path());
    const std::string text = "&amp;&ret;\r\ncat\r\n";
    // Counted from the end of the file: 4 bytes for the item count, 4 for the text length, the 17
    // bytes of text, and 8 for DonePoint and Color, 33 in all. The Id is not written.
    const std::string section = bytes.substr(bytes.size() - (4 + 4 + text.size() + 8));
    // The lengths are given because the zero bytes would otherwise end the literals early. The
    // last eight bytes are -1 for DonePoint and 0xFF for Color, low byte first.
    std::string expected = std::string("\1\0\0\0", 4) + static_cast<char>(text.size()) + std::string(3, '\0') + text +
                           std::string("\xFF\xFF\xFF\xFF\xFF\0\0\0", 8);
    EXPECT_EQ(section, expected);
}

// A lone line break would shift every later line of the section: it is stored as CR LF.
TEST_F(WriteTest, LoneLineBreaksInToDoTextsDoNotShiftCategories) {
    pbf.SaveToDo(
        {{0, -1, 0, "unix\nbreak", "first"}, {1, -1, 0, "old\rmac", "second"}, {2, -1, 0, "x", "bad\ncategory"}});
    pbf.Close();
    ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
    ASSERT_EQ(pbf.ToDoItems().size(), 3u);
    EXPECT_EQ(pbf.ToDoItems()[0].Text, "unix\r\nbreak");
    EXPECT_EQ(pbf.ToDoItems()[0].Category, "first");
    EXPECT_EQ(pbf.ToDoItems()[1].Text, "old\r\nmac");
    EXPECT_EQ(pbf.ToDoItems()[1].Category, "second");
    // A category takes one line, so a line break in it becomes a space instead of CR LF.
    EXPECT_EQ(pbf.ToDoItems()[2].Category, "bad category");
}

// Each packed text up to its bound is stored and read back; one byte more is refused before the
// archive changes, so the program never writes what it would read as damage.
class TextBounds : public ArchiveTest {};

TEST_F(TextBounds, TextsUpToTheirBoundsAreStoredAndLongerOnesRefused) {
    const auto n = [](std::int64_t length) { return static_cast<std::size_t>(length); };
    const struct {
        const char* Name;
        std::int64_t Bound;
        std::function<void(TPBF&, std::int64_t)> Store;
        std::function<std::string(TPBF&)> Read;
    } cases[] = {
        {"project description", kMaxDescriptionLength,
         [&](TPBF& p, std::int64_t length) {
             p.SetProperties({"T", std::string(n(length), 'd'), Project(), {}, {}});
         },
         [](TPBF& p) { return p.Properties().Description; }},
        {"exclude masks", kMaxExclusionListLength, // one mask and its line break
         [&](TPBF& p, std::int64_t length) {
             p.SetProperties({"T", "", Project(), {std::string(n(length) - 2, 'm')}, {}});
         },
         [](TPBF& p) { return p.Properties().ExcludeMasks.at(0) + "\r\n"; }},
        {"excluded folders", kMaxExclusionListLength,
         [&](TPBF& p, std::int64_t length) {
             p.SetProperties({"T", "", Project(), {}, {std::string(n(length) - 2, 'f')}});
         },
         [](TPBF& p) { return p.Properties().ExcludeFolders.at(0) + "\r\n"; }},
        {"ToDo text", kMaxToDoItemLength, // the item's text and the category "c", each with its line break
         [&](TPBF& p, std::int64_t length) {
             // Takes off 5 bytes: two line breaks of 2 bytes each and the category c. The bound
             // covers the item as stored, not just its text.
             p.SaveToDo({{0, -1, 0, std::string(n(length) - 5, 't'), "c"}});
         },
         [](TPBF& p) { return p.ToDoItems().at(0).Text + "\r\nc\r\n"; }},
        {"restore point description", kMaxDescriptionLength,
         [&](TPBF& p, std::int64_t length) {
             // Backup reports its outcome as a result. Turning anything but Written into an
             // exception lets this case share the checks below: one byte too many has to throw,
             // and the exact bound must not.
             if (p.Backup({}, std::string(n(length), 'r'), true).Result != TBackupResult::Written)
                 throw Error("no backup");
         },
         [](TPBF& p) { return p.PointDescription(p.PointCount() - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The archive object is dropped before its file is removed. With a new archive for each
        // case, none can read what an earlier one stored.
        pbf.reset();
        std::filesystem::remove(ArchivePath());
        Create(true, kCompressionZlib);
        // Gives the restore point case a file to store.
        Put("a.txt", "alpha");
        const std::string before = ReadFile(ArchivePath());
        // The longer text goes first, and the bytes are compared afterwards: the length has to be
        // checked before anything is written, not found out halfway.
        EXPECT_THROW(c.Store(*pbf, c.Bound + 1), Error);
        EXPECT_EQ(ReadFile(ArchivePath()), before);
        c.Store(*pbf, c.Bound);
        // Makes Read take the text from disk; without it the check could be met by what is still
        // in memory.
        Reopen();
        EXPECT_EQ(static_cast<std::int64_t>(c.Read(*pbf).size()), c.Bound);
    }
}

TEST_F(WriteTest, ReadOnlyOpenRefusesWrites) {
    pbf.Close();
    // The same object can be opened again in another mode after Close.
    ASSERT_EQ(pbf.Open(true), TOpenResult::Ok);
    EXPECT_THROW(pbf.SaveToDo({}), Error);
    EXPECT_THROW(pbf.Shrink(), Error);
}

// The real file system, except that no journal can be created: an archive that is writable in
// a folder that is not.
class NoJournalFolder final : public TFileSystem {
public:
    std::unique_ptr<TFileHandle> Open(const std::string& path, TOpenMode mode, int* error) override {
        // Just the creation of a journal fails. Opening an existing one, and everything done to
        // the archive itself, goes to the real file system.
        if (mode == TOpenMode::Create && path.ends_with("-journal")) {
            // The caller may pass no place for the error. Where there is one it has to be filled,
            // as the message expected below ends with the system's text for EACCES.
            if (error)
                *error = EACCES;
            return nullptr;
        }
        return PosixFileSystem().Open(path, mode, error);
    }
    bool Exists(const std::string& path) override { return PosixFileSystem().Exists(path); }
    bool Remove(const std::string& path) override { return PosixFileSystem().Remove(path); }
    bool Rename(const std::string& from, const std::string& to) override { return PosixFileSystem().Rename(from, to); }
    void SyncFolder(const std::string& folder) override { PosixFileSystem().SyncFolder(folder); }
};

TEST(Journal, ThatCannotBeCreatedIsNamedWithTheReason) {
    TempDir dir;
    const std::string path = dir / "j.pbf";
    // The archive is made through the real file system; the restricted one is handed over
    // afterwards, so the failure falls on the change and not on the creation.
    TPBF(path).CreateNew("J", "", dir.Path(), "", "", true, kCompressionZlib);
    const std::string before = ReadFile(path);
    // Declared before pbf, so it outlives the archive object that works through it.
    NoJournalFolder fs;
    TPBF pbf(path, fs);
    ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
    try {
        pbf.SetProperties({"Renamed", "", dir.Path(), {}, {}});
        ADD_FAILURE() << "changed without a journal";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create the journal \"" + path + "-journal\": Permission denied");
    }
    // Without a journal an interrupted change could not be undone, so the archive must be
    // untouched when the journal cannot be made.
    EXPECT_EQ(ReadFile(path), before);
}

} // namespace
} // namespace vk
