// The archive check: a sound archive passes, and each kind of damage is named.

#include "archive/check.h"
#include "archive/journal.h"
#include "archive_util.h"
#include "support/lebytes.h"

#include <algorithm>
#include <functional>

namespace vk {
namespace {

// Damages a known sound archive in a chosen way and compares the findings of CheckArchive with the
// expected text and verdict. The fixture makes one archive with two points, keeps its bytes in
// FBytes and closes it; tests change those bytes, and Run writes them back to the same path before
// it checks them. Records and Find turn a point's layout or a piece of stored text into the offset
// to patch. Tests that change the file on disk themselves call CheckArchive directly, because Run
// would replace their file with FBytes.
class Check : public ArchiveTest {
protected:
    // Two restore points, stored without packing so that tests can patch bytes in place:
    // point 0 stores a.txt and b.txt, point 1 stores a.txt again and refers to b.txt.
    void SetUp() override {
        Create(true, kCompressionNone);
        Put("a.txt", "alpha");
        Put("b.txt", "bravo");
        ASSERT_EQ(Backup("first"), TBackupResult::Written);
        Put("a.txt", "alpha2");
        ASSERT_EQ(Backup("second"), TBackupResult::Written);
        pbf->SaveToDo({{0, -1, 0, "t1", "c1"}, {1, 1, 0, "t2", "c2"}});
        FBytes = ReadFile(ArchivePath());
        pbf.reset();
    }

    // Offset of the first record of a block, as the layout places it.
    std::int64_t Records(const TPoint& point) const {
        // A block has 32 fixed bytes, then the description, the name list and 4 bytes for each
        // newly stored file; the patches below hit the wrong field if this sum is off.
        return point.Position + 32 + point.DescriptionLength + point.ListLength + 4 * point.NewCount;
    }
    std::int64_t Find(const std::string& text, std::size_t from = 0) const {
        const std::size_t at = FBytes.find(text, from);
        EXPECT_NE(at, std::string::npos) << text;
        return static_cast<std::int64_t>(at);
    }
    std::vector<TFinding> Run(bool readData = false) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the check opens the file.
        std::ofstream(ArchivePath(), std::ios::binary | std::ios::trunc) << FBytes;
        return CheckArchive(ArchivePath(), readData);
    }

    std::string FBytes;
};

std::string Texts(const std::vector<TFinding>& findings) {
    std::string all;
    for (const TFinding& f : findings)
        all += (f.Damage ? "damage: " : "note: ") + f.Text + "\n";
    return all;
}

TEST_F(Check, SoundArchivePassesAndDeadBytesAreANote) {
    EXPECT_EQ(Texts(Run(true)), "");
    FBytes += "dead";
    const auto findings = Run(true);
    EXPECT_TRUE(IsSound(findings));
    EXPECT_EQ(Texts(findings), "note: 4 unused bytes follow the used part; shrinking removes them.\n");
}

TEST_F(Check, EachKindOfDamageIsNamed) {
    std::unique_ptr<TPBF> pristine = std::make_unique<TPBF>(ArchivePath());
    ASSERT_EQ(pristine->Open(true), TOpenResult::Ok);
    const TPoint p0 = pristine->Point(0), p1 = pristine->Point(1);
    // Point 1 stores one record, 32 bytes and the 6 bytes "alpha2", so its references start 38
    // bytes after its first record.
    const std::int64_t refs1 = Records(p1) + 32 + p1.DataSizes[0];
    // The scan's order decides where b.txt sits in the first block.
    const std::size_t b = p0.FileList[0] == "b.txt" ? 0 : 1;
    // If a.txt is stored first, its record is skipped: 32 bytes and the 5 bytes "alpha", 37 in
    // all.
    const std::int64_t bEntry0 = Records(p0) + (b == 0 ? 0 : 32 + p0.DataSizes[0]);
    const std::string firstTwo = p0.FileList[0] + "\r\n" + p0.FileList[1];
    pristine.reset();

    struct Case {
        const char* Name;
        std::function<void(std::string&)> Damage;
        std::string Finding;
        // True when only reading the contents can show the damage; the quick check must then call
        // the archive sound.
        bool OnlyWithData = false;
    };
    const Case cases[] = {
        {"a block longer than its contents",
         [&](std::string& bytes) {
             // The length at the start of the block grows by the same 4 bytes, so it agrees with
             // where the block now ends, but not with what the block contains.
             bytes.insert(static_cast<std::size_t>(p1.Position + p1.BlockSize), "junk");
             StoreLe32(bytes.data() + p1.Position, static_cast<std::uint32_t>(p1.BlockSize + 4));
         },
         "Restore point 1: the block is "},
        {"a name list with more names than files",
         [&](std::string& bytes) { bytes.replace(static_cast<std::size_t>(Find(firstTwo)) + 5, 2, "\n\n"); },
         "Restore point 0: the name list has 3 names for 2 stored files."},
        {"a reference to its own restore point", [&](std::string& bytes) { StoreLe16(bytes.data() + refs1, 1); },
         "Restore point 1: reference 0 (1, " + std::to_string(b) + ") does not point to an older restore point."},
        {"a reference past the stored files", [&](std::string& bytes) { StoreLe16(bytes.data() + refs1 + 2, 7); },
         "Restore point 1: reference 0 (0, 7) points past the files stored there."},
        {"an entry size that differs from the stored size",
         [&](std::string& bytes) { StoreLe32(bytes.data() + bEntry0 + 12, 9); },
         "Restore point 0: \"b.txt\" is 9 bytes, but 5 bytes are stored."},
        {"a damaged content byte", [&](std::string& bytes) { bytes[static_cast<std::size_t>(Find("bravo"))] = 'B'; },
         "Restore point 0: \"b.txt\" does not match its MD5 digest.", true},
        {"a name stored twice",
         [&](std::string& bytes) { bytes.replace(static_cast<std::size_t>(Find("b.txt")), 5, "a.txt"); },
         "Restore point 0: \"a.txt\" is listed twice."},
        {"a ToDo text with a line missing",
         [&](std::string& bytes) { bytes.replace(static_cast<std::size_t>(Find("t1\r\n")) + 2, 2, "xx"); },
         "The ToDo list has 3 lines for 2 items (4 expected)."},
        {"a file cut short", [&](std::string& bytes) { bytes.resize(static_cast<std::size_t>(p1.Position) + 40); },
         "The archive does not open: Stream read error"},
        {"a file that is no archive", [&](std::string& bytes) { bytes[0] = 'X'; }, "is not a project backup file."},
    };
    const std::string sound = FBytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts each case from the sound bytes; otherwise the damage of earlier cases would add
        // up.
        FBytes = sound;
        c.Damage(FBytes);
        const auto quick = Run(false);
        const auto full = Run(true);
        EXPECT_NE(Texts(full).find(c.Finding), std::string::npos) << Texts(full);
        EXPECT_FALSE(IsSound(full));
        EXPECT_EQ(IsSound(quick), c.OnlyWithData) << Texts(quick);
    }
}

// What a restore refuses or cannot create is worth knowing, but the rest of the point restores:
// notes, by the restore's own rule, and the archive is sound.
TEST_F(Check, NamesARestoreRefusesAreNotes) {
    CreateWithUnrestorableNames();
    pbf.reset();
    const auto findings = CheckArchive(ArchivePath(), true);
    EXPECT_TRUE(IsSound(findings)) << Texts(findings);
    std::vector<std::string> notes;
    for (const TFinding& f : findings)
        notes.push_back(f.Text);
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Restore point 0: \"..\\gt\" cannot be restored: the name would leave the target folder.",
                         "Restore point 0: \"d\" cannot be restored: other files of the restore point go into a "
                         "folder of that name.",
                         "Restore point 0: \"" + LongName() +
                             "\" cannot be restored: a part of the name is longer than 255 bytes.",
                     }));
}

// A front end shows the stored names of findings its own way (the command line quotes and escapes them).
TEST_F(Check, FindingsCarryTheStoredNameSeparately) {
    FBytes[static_cast<std::size_t>(Find("bravo"))] = 'B';
    FBytes += "dead";
    const auto findings = Run(true);
    ASSERT_EQ(findings.size(), 2u) << Texts(findings);
    const auto shown = [](const std::string& name) { return "<" + name + ">"; };
    EXPECT_EQ(findings[0].Name, "b.txt");
    EXPECT_EQ(FindingText(findings[0], shown), "Restore point 0: <b.txt> does not match its MD5 digest.");
    // This note concerns no stored file, so there is no name to show and the text stays as it is.
    EXPECT_EQ(FindingText(findings[1], shown), findings[1].Text);
}

// An interrupted change: journal made, the tail overwritten with garbage.
void InterruptChange(const std::string& archive, std::int64_t size) {
    auto file = PosixFileSystem().Open(archive, TOpenMode::ReadWrite);
    // Begun before the write, so that it can keep the old bytes from 32 up to size. Nothing here
    // completes the change, so the journal is still on disk when the function returns.
    auto journal = TJournal::Begin(PosixFileSystem(), archive + "-journal", *file, 32, size);
    const std::string garbage(static_cast<std::size_t>(size) - 32, '\x7f');
    file->WriteAt(garbage.data(), garbage.size(), 32);
}

TEST_F(Check, LeftoverJournalIsRolledBackAndNoted) {
    InterruptChange(ArchivePath(), static_cast<std::int64_t>(FBytes.size()));
    // Checked without Run, which would write the sound bytes over the interrupted archive and
    // prove nothing.
    const auto findings = CheckArchive(ArchivePath(), true);
    EXPECT_TRUE(IsSound(findings)) << Texts(findings);
    EXPECT_NE(Texts(findings).find("note: An interrupted change left \"" + ArchivePath() +
                                   "-journal\" behind; it was rolled back."),
              std::string::npos)
        << Texts(findings);
    EXPECT_FALSE(std::filesystem::exists(ArchivePath() + "-journal"));
    EXPECT_TRUE(ReadFile(ArchivePath()) == FBytes);
}

TEST_F(Check, JournalThatCannotBeRolledBackIsReportedAndReadThrough) {
    // Opened before the journal exists, since opening would roll it back. It stays open during the
    // check, and that keeps the check from doing the rollback.
    TPBF writer(ArchivePath());
    ASSERT_EQ(writer.Open(), TOpenResult::Ok);
    InterruptChange(ArchivePath(), static_cast<std::int64_t>(FBytes.size()));
    const auto findings = CheckArchive(ArchivePath(), true);
    // The file still holds the garbage; the check judges the state that the rollback will give.
    EXPECT_TRUE(IsSound(findings)) << "checked as it will be: " << Texts(findings);
    EXPECT_NE(Texts(findings).find("behind and it could not be rolled back now"), std::string::npos) << Texts(findings);
    EXPECT_TRUE(std::filesystem::exists(ArchivePath() + "-journal"));
}

TEST_F(Check, IncompleteJournalIsRemovedAndNoted) {
    // The garbage goes into FBytes, so Run puts it into the archive beside the stub journal, which
    // has no old bytes to give back.
    const std::string garbage(FBytes.size() - 32, '\x7f');
    FBytes.replace(32, garbage.size(), garbage);
    std::ofstream(ArchivePath() + "-journal", std::ios::binary | std::ios::trunc) << "PBFJ half written";
    const auto findings = Run(false);
    EXPECT_FALSE(IsSound(findings)) << "without the rollback the garbage shows";
    EXPECT_NE(Texts(findings).find("note: An incomplete journal"), std::string::npos) << Texts(findings);
    EXPECT_NE(Texts(findings).find("the journal was removed"), std::string::npos) << Texts(findings);
}

TEST_F(Check, MissingFile) {
    // A missing file comes back as a finding, not as an exception.
    const auto findings = CheckArchive(FDir / "none.pbf", false);
    EXPECT_FALSE(IsSound(findings));
    EXPECT_NE(Texts(findings).find("does not exist"), std::string::npos);
}

} // namespace
} // namespace vk
