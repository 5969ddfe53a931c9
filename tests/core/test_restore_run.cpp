#include "archive/restore_file.h"
#include "archive/restore_places.h"
#include "archive/restore_run.h"
#include "archive_util.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "support/lebytes.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace vk {
namespace {

struct CountingProgress : TProgress {
    void ProgressStep(int delta) override { steps += delta; }
    void SetText(const std::string& text) override { texts.push_back(text); }
    int steps = 0;
    std::vector<std::string> texts;
};

// A project of three files backed up once; a restore target with files that may exist already.
class RestoreRun : public ArchiveTest {
protected:
    void SetUp() override {
        Create();
        Put("src/a.pas", "stored a", 1650000000);
        Put("src/b.pas", "stored b", 1650000000);
        Put("doc/a.pas", "stored doc a", 1650000000);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        treeList = pbf->EffectiveList(0, true);
        tree = std::make_unique<TRestoreTree>("Test", 0, treeList.Files());
        target = FDir / "out/";
    }

    void Existing(const std::string& rel, std::time_t mtime) {
        const std::string path = FDir.Write("out/" + rel, "existing");
        struct utimbuf times {
            mtime, mtime
        };
        ::utime(path.c_str(), &times);
    }

    // Runs with every file ticked, answering questions from `answers` in turn.
    bool Run(std::vector<TOverwriteAnswer> answers, bool keepPaths = true) {
        tree->SetCheck(TRestoreTree::kRoot, true);
        return RunTicked(std::move(answers), keepPaths);
    }
    bool RunTicked(std::vector<TOverwriteAnswer> answers, bool keepPaths = true) {
        TRestoreRunHooks hooks;
        hooks.Ask = [this, answers](const TOverwriteQuestion& question, TOverwriteChoice preselected) mutable {
            const std::string& name = question.StoredName;
            asked.push_back(name);
            questions.push_back(question);
            preselections.push_back(preselected);
            EXPECT_FALSE(answers.empty()) << "unexpected question about " << name;
            TOverwriteAnswer a = answers.empty() ? TOverwriteAnswer{} : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        };
        hooks.OnFile = [this](int node) { visited.push_back(tree->NodePath(node)); };
        outcome = RestoreCheckedFiles(*pbf, treeList, *tree, target, {keepPaths}, progress, hooks);
        return outcome.Finished;
    }
    std::string Out(const std::string& rel) const { return ReadFile(target + rel); }
    static std::string Stored(const std::string& rel) {
        return rel == "doc/a.pas" ? "stored doc a" : "stored " + rel.substr(4, 1);
    }
    // The files in the order a run reaches them (the tree's order, which follows the scan's).
    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        TRestoreTree all = *tree;
        all.SetCheck(TRestoreTree::kRoot, true);
        for (int n : all.CheckedFiles()) {
            std::string rel = all.NodePath(n);
            std::replace(rel.begin(), rel.end(), '\\', '/');
            order.push_back(rel);
        }
        return order;
    }
    int NodeOf(const std::string& rel) const {
        for (int n = 0; n < tree->NodeCount(); ++n) {
            std::string path = tree->NodePath(n);
            std::replace(path.begin(), path.end(), '\\', '/');
            if (path == rel)
                return n;
        }
        ADD_FAILURE() << rel;
        return 0;
    }
    bool Ticked(const std::string& rel) const { return tree->Check(NodeOf(rel)) == TCheckState::Checked; }

    TEffectiveList treeList; // what the tree was made from
    std::unique_ptr<TRestoreTree> tree;
    std::string target;
    CountingProgress progress;
    std::vector<std::string> asked, visited;
    std::vector<TOverwriteQuestion> questions;
    std::vector<TOverwriteChoice> preselections;
    TRestoreOutcome outcome;
};

TEST_F(RestoreRun, WritesTickedFilesWithTheirDatesAndUnticksThem) {
    ASSERT_TRUE(Run({}));
    EXPECT_EQ(Out("src/a.pas"), "stored a");
    EXPECT_EQ(Out("doc/a.pas"), "stored doc a");
    struct stat st {};
    ASSERT_EQ(::stat((target + "src/b.pas").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1650000000);
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(progress.texts.size(), 3u);
    EXPECT_EQ(tree->Check(TRestoreTree::kRoot), TCheckState::Unchecked);
    EXPECT_TRUE(asked.empty());
}

// Into an empty target, files are written on the workers: each appears complete under its name
// with its date and, when stored read-only, without write permission; nothing else is left.
TEST_F(RestoreRun, FilesInAnEmptyTargetGetTheirDateAndModeAndNothingElseIsLeft) {
    const std::string readOnly = Put("src/ro.txt", "read only", 1660000000);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(1, true);
    TProgress quiet;
    ASSERT_TRUE(RestoreFiles(*pbf, effective.Files(), target, {}, quiet, nullptr, nullptr, nullptr).Succeeded());
    struct stat st {};
    ASSERT_EQ(::stat((target + "src/ro.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_NE(st.st_mode & 0400, 0u);
    EXPECT_EQ(st.st_mtime, 1660000000);
    ASSERT_EQ(::stat((target + "doc/a.pas").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);
    EXPECT_EQ(st.st_mtime, 1650000000);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target))
        names.push_back(entry.path().string().substr(target.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc", "doc/a.pas", "src", "src/a.pas", "src/b.pas", "src/ro.txt"}));
}

TEST_F(RestoreRun, OnlyTickedFilesAreVisited) {
    tree->SetCheck(NodeOf("src"), true);
    ASSERT_TRUE(RunTicked({}));
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<std::string>{"src\\a.pas", "src\\b.pas"}));
    EXPECT_FALSE(std::filesystem::exists(target + "doc"));
}

TEST_F(RestoreRun, WithoutPathsTwoFilesMeetAtOneTarget) {
    ASSERT_TRUE(Run({{TOverwriteChoice::Overwrite, true}}, false));
    const std::string second = Order()[0] == "doc/a.pas" ? "src/a.pas" : "doc/a.pas";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], second.substr(0, 3) + "\\a.pas");
    EXPECT_EQ(Out("a.pas"), Stored(second));
    EXPECT_EQ(Out("b.pas"), "stored b");
}

// The table of answers: what happens to this file and to later existing targets. Outcomes are
// given in the order the run reaches the files ('w' written, 'e' existing file left).
// The question names both files: the stored one and the one at the target, each with its size
// and date; without paths the target is the flat file.
TEST_F(RestoreRun, QuestionDescribesBothFiles) {
    for (const bool keepPaths : {true, false}) {
        std::filesystem::remove_all(target);
        questions.clear();
        const std::string existing = FDir.Write(keepPaths ? "out/src/b.pas" : "out/b.pas", "existing, longer");
        struct utimbuf times {
            1600000000, 1600000000
        };
        ::utime(existing.c_str(), &times);
        treeList = pbf->EffectiveList(0, true);
        tree = std::make_unique<TRestoreTree>("Test", 0, treeList.Files());
        tree->SetCheck(NodeOf("src/b.pas"), true);
        ASSERT_TRUE(RunTicked({{TOverwriteChoice::Skip, true}}, keepPaths));
        ASSERT_EQ(questions.size(), 1u);
        const TOverwriteQuestion& q = questions[0];
        EXPECT_EQ(q.StoredName, "src\\b.pas");
        EXPECT_EQ(q.StoredSize, 8);
        EXPECT_EQ(DayCountToFileTime(q.StoredDate), 1650000000);
        EXPECT_EQ(q.TargetPath, target + (keepPaths ? "src/b.pas" : "b.pas"));
        EXPECT_EQ(q.ExistingSize, 16);
        EXPECT_EQ(DayCountToFileTime(q.ExistingDate), 1600000000);
    }
}

TEST_F(RestoreRun, AnswersDecideThisAndLaterFiles) {
    const std::time_t older = 1600000000, same = 1650000000, newer = 1700000000;
    struct Case {
        const char* name;
        std::vector<TOverwriteAnswer> answers;
        std::time_t existingDate;
        bool finished;
        std::vector<TOverwriteChoice> preselected;
        const char* outcome;
    };
    const Case cases[] = {
        {"Skip asks again",
         {{TOverwriteChoice::Skip, true}, {TOverwriteChoice::Skip, true}, {TOverwriteChoice::Skip, true}},
         older,
         true,
         {TOverwriteChoice::Skip, TOverwriteChoice::Skip, TOverwriteChoice::Skip},
         "eee"},
        {"Skip all", {{TOverwriteChoice::SkipAll, true}}, older, true, {TOverwriteChoice::Skip}, "eee"},
        {"Overwrite asks again with Overwrite preselected",
         {{TOverwriteChoice::Overwrite, true}, {TOverwriteChoice::Skip, true}, {TOverwriteChoice::Overwrite, true}},
         older,
         true,
         {TOverwriteChoice::Skip, TOverwriteChoice::Overwrite, TOverwriteChoice::Skip},
         "wew"},
        {"Overwrite all", {{TOverwriteChoice::OverwriteAll, true}}, newer, true, {TOverwriteChoice::Skip}, "www"},
        {"Only newer, existing older",
         {{TOverwriteChoice::OnlyNewer, true}},
         older,
         true,
         {TOverwriteChoice::Skip},
         "www"},
        {"Only newer, same time", {{TOverwriteChoice::OnlyNewer, true}}, same, true, {TOverwriteChoice::Skip}, "eee"},
        {"Only newer, existing newer",
         {{TOverwriteChoice::OnlyNewer, true}},
         newer,
         true,
         {TOverwriteChoice::Skip},
         "eee"},
        {"Cancel at the first question",
         {{TOverwriteChoice::OverwriteAll, false}},
         older,
         false,
         {TOverwriteChoice::Skip},
         "eee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(target);
        for (const char* rel : {"src/a.pas", "src/b.pas", "doc/a.pas"})
            Existing(rel, c.existingDate);
        preselections.clear();
        visited.clear();
        EXPECT_EQ(Run(c.answers), c.finished);
        EXPECT_EQ(preselections, c.preselected);
        const std::vector<std::string> order = Order();
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(Out(order[i]), c.outcome[i] == 'w' ? Stored(order[i]) : "existing") << order[i];
    }
}

TEST_F(RestoreRun, CancelLeavesThatFileAndTheRestTicked) {
    tree->SetCheck(TRestoreTree::kRoot, true);
    const std::vector<std::string> order = Order();
    Existing(order[1], 1600000000);
    EXPECT_FALSE(RunTicked({{TOverwriteChoice::Skip, false}}));
    EXPECT_FALSE(Ticked(order[0]));
    EXPECT_TRUE(Ticked(order[1]));
    EXPECT_TRUE(Ticked(order[2]));
    EXPECT_EQ(progress.steps, 1) << "the bar does not move for the cancelled file";
    EXPECT_FALSE(std::filesystem::exists(target + order[2]));
    // Restore again continues with what is still ticked; the question starts afresh.
    preselections.clear();
    EXPECT_TRUE(RunTicked({{TOverwriteChoice::Skip, true}}));
    EXPECT_EQ(preselections, (std::vector<TOverwriteChoice>{TOverwriteChoice::Skip}));
    EXPECT_EQ(Out(order[2]), Stored(order[2]));
    EXPECT_EQ(Out(order[1]), "existing");
}

TEST_F(RestoreRun, MissingTargetIsWrittenWithoutAskingWhateverWasAnswered) {
    Existing("src/a.pas", 1600000000);
    ASSERT_TRUE(Run({{TOverwriteChoice::SkipAll, true}}));
    EXPECT_EQ(Out("src/a.pas"), "existing");
    EXPECT_EQ(Out("src/b.pas"), "stored b");
    EXPECT_EQ(asked.size(), 1u);
}

// The tree keeps positions in its restore point's effective list; a list built since for another
// point (a newer backup, another point opened) must not be what the run writes.
TEST_F(RestoreRun, WritesTheTreesRestorePointWhateverListWasBuiltSince) {
    Put("src/a.pas", "changed a", 1660000000);
    Remove("doc/a.pas");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    effective = pbf->EffectiveList(1, true);
    ASSERT_TRUE(Run({}));
    for (const std::string& rel : Order())
        EXPECT_EQ(Out(rel), Stored(rel)) << rel;
}

// A file that cannot be written is listed with its reason and stays ticked; the run goes on.
TEST_F(RestoreRun, FilesThatCannotBeWrittenAreListedAndTheRunGoesOn) {
    FDir.Write("out/src", "a file where the folder must go");
    ASSERT_TRUE(Run({}));
    ASSERT_EQ(outcome.Failures.size(), 2u);
    std::vector<std::string> failed;
    for (const TRestoreFailure& failure : outcome.Failures) {
        failed.push_back(failure.Name);
        EXPECT_EQ(failure.PointIndex, 0);
        EXPECT_EQ(failure.Reason, "Cannot write \"" + target + "src/\": Not a directory.");
    }
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed, (std::vector<std::string>{"src\\a.pas", "src\\b.pas"}));
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(Out("doc/a.pas"), "stored doc a");
    EXPECT_EQ(Out("src"), "a file where the folder must go");
    EXPECT_TRUE(Ticked("src/a.pas"));
    EXPECT_TRUE(Ticked("src/b.pas"));
    EXPECT_FALSE(Ticked("doc/a.pas"));
    EXPECT_EQ(progress.steps, 3);
    EXPECT_EQ(RestoreFailureList(outcome.Failures).substr(0, 39), "2 files could not be restored:\r\n\r\n\"src/");
}

// Temporary files a killed run left beside the files it wrote are removed by the next run into
// that folder; names that only look alike, and anything that is not a regular file, stay.
TEST_F(RestoreRun, NextRunRemovesTheTemporaryFilesOfAKilledOne) {
    for (const char* leftover : {"out/src/.a.pas.vk123456789", "out/src/.b.pas.vk7", "out/.a.pas.vk1"})
        FDir.Write(leftover, "partial");
    const std::vector<std::string> kept = {"out/src/.b.pas.vk1234567890", "out/src/.zzz.vk5", "out/src/.a.pas.vk",
                                           "out/src/.a.pas.vk12x", "out/src/a.pas.vk3"};
    for (const std::string& name : kept)
        FDir.Write(name, "the user's");
    std::filesystem::create_directories(target + "src/.a.pas.vk8");
    // A killed restore of a link leaves a temporary link: it goes, what it points to stays.
    FDir.Write("outside.txt", "not the run's");
    std::filesystem::create_symlink(FDir / "outside.txt", target + "src/.b.pas.vk42");
    ASSERT_TRUE(Run({{TOverwriteChoice::OverwriteAll, true}}));
    EXPECT_EQ(ReadFile(FDir / "outside.txt"), "not the run's");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target))
        names.push_back(entry.path().string().substr(target.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"doc", "doc/a.pas", "src", "src/.a.pas.vk", "src/.a.pas.vk12x",
                                               "src/.a.pas.vk8", "src/.b.pas.vk1234567890", "src/.zzz.vk5", "src/a.pas",
                                               "src/a.pas.vk3", "src/b.pas"}));
}

// While a file is written, new or over an existing one, the folder shows no name for the
// partial content: a run killed then leaves nothing behind.
TEST(RestoreFileWrite, PartialContentHasNoName) {
    TempDir dir;
    const std::string root = dir / "t/";
    dir.Write("t/old.txt", "old");
    const UniqueFd folder = OpenTargetFolder(root, {});
    for (const char* name : {"new.txt", "old.txt"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> during;
        WriteFileInFolder(
            folder.get(), name, root + name,
            [&](const ByteSink& sink) {
                sink("part", 4);
                for (const auto& entry : std::filesystem::directory_iterator(root))
                    during.push_back(entry.path().filename().string());
                sink(" two", 4);
            },
            FileTimeToDayCount(1700000000), 0, StatInFolder(folder.get(), name));
        std::sort(during.begin(), during.end());
        const std::vector<std::string> before = std::string(name) == "new.txt"
                                                    ? std::vector<std::string>{"old.txt"}
                                                    : std::vector<std::string>{"new.txt", "old.txt"};
        EXPECT_EQ(during, before);
        EXPECT_EQ(ReadFile(root + name), "part two");
    }
}

// Names a restore refuses or cannot create (the same rule the check reports) are listed; the
// rest of the point is restored and nothing is written for them.
TEST_F(RestoreRun, RefusedNamesAreListedAndTheRestIsRestored) {
    target = FDir / "deep/out/";
    CreateWithUnrestorableNames();
    effective = pbf->EffectiveList(0, true);
    TProgress quiet;
    const TRestoreOutcome result = RestoreFiles(*pbf, effective.Files(), target, {}, quiet, nullptr, nullptr, nullptr);
    EXPECT_TRUE(result.Finished);
    std::map<std::string, std::string> reasons;
    for (const TRestoreFailure& failure : result.Failures)
        reasons[failure.Name] = failure.Reason;
    EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                           {"..\\gt", "the name would leave the target folder."},
                           {"d", "other files of the restore point go into a folder of that name."},
                           {LongName(), "a part of the name is longer than 255 bytes."}}));
    EXPECT_EQ(Out("ok.txt"), "fine");
    EXPECT_EQ(Out("d/inner"), "inside");
    EXPECT_FALSE(std::filesystem::exists(FDir / "deep/gt"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target))
        names.push_back(entry.path().string().substr(target.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"d", "d/inner", "ok.txt"}));
}

// A run reads small files ahead on other threads and streams large ones itself. What it writes,
// and where a damaged file ends it, must be as if each file were read when its turn came.
class RestoreAhead : public ArchiveTest {
protected:
    void SetUp() override { Fill(kCompressionZlib); }

    void Fill(std::uint8_t compression) {
        Create(true, compression);
        const std::string noise = RandomBytes(3000, 7), bigNoise = RandomBytes(3 << 20, 8);
        contents = {{"a.txt", "small a"},
                    {"noise.bin", noise},
                    {"big.bin", bigNoise},
                    {"empty", ""},
                    {"zeros", std::string(3 << 20, '\0')},
                    {"z.txt", "small z"}};
        for (const auto& [name, data] : contents)
            Put(name, data);
        ASSERT_EQ(Backup(), TBackupResult::Written);
        Reopen();
        effective = pbf->EffectiveList(0, true);
        files = effective.Files();
        target = FDir / "out/";
    }

    const TEffectiveFile& File(const std::string& name) const {
        return *std::find_if(files.begin(), files.end(), [&](const TEffectiveFile& f) { return f.Name == name; });
    }

    // Changes archive bytes behind the open object's back, as a damaged disk would.
    void Patch(std::int64_t offset, const std::string& bytes) const {
        std::fstream f(ArchivePath(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The packed data starts with its 4-byte length, then the zlib header.
    void BreakZlibHeader(const std::string& name) const {
        Patch(pbf->StoredData(File(name)).At() + 4, std::string(2, '\0'));
    }

    TRestoreOutcome Run(TOverwriteAnswer answer = {}) {
        TProgress progress;
        return RestoreFiles(
            *pbf, files, target, {}, progress, [answer](const TOverwriteQuestion&, TOverwriteChoice) { return answer; },
            nullptr, nullptr);
    }
    bool Restored(const std::string& name) const { return std::filesystem::exists(target + name); }

    std::map<std::string, std::string> contents;
    std::vector<TEffectiveFile> files;
    std::string target;
};

// Neighbouring small files are read with one call and cut apart again; unpacked, a cut in the
// wrong place would be written as it stands.
class RestoreAheadEachWay : public RestoreAhead, public testing::WithParamInterface<std::uint8_t> {
protected:
    void SetUp() override { Fill(GetParam()); }
};

TEST_P(RestoreAheadEachWay, SmallAndLargeFilesAreWrittenWhole) {
    ASSERT_TRUE(Run().Succeeded());
    for (const auto& [name, data] : contents)
        EXPECT_EQ(ReadFile(target + name), data) << name;
}

INSTANTIATE_TEST_SUITE_P(Compression, RestoreAheadEachWay, testing::Values(kCompressionZlib, kCompressionNone),
                         [](const auto& param) { return param.param == kCompressionNone ? "None" : "Zlib"; });

// A damaged file, read ahead (small) or streamed (large, damaged past its first pieces), into an
// empty target or over an existing tree: listed with its reason, nothing of it under its name
// and no temporary file; an existing file stays as it was; every other file is restored.
TEST_F(RestoreAhead, DamagedFileIsListedAndTheOthersAreRestored) {
    struct Case {
        const char* Name;
        bool Existing;
    };
    const Case cases[] = {{"noise.bin", false}, {"noise.bin", true}, {"big.bin", false}, {"big.bin", true}};
    const std::string sound = ReadFile(ArchivePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Existing ? " over an existing tree" : " into an empty target"));
        std::filesystem::remove_all(target);
        std::ofstream(ArchivePath(), std::ios::binary | std::ios::trunc) << sound;
        if (c.Existing)
            for (const auto& [name, data] : contents)
                FDir.Write("out/" + name, "kept " + name);
        const TStoredData stored = pbf->StoredData(File(c.Name));
        if (File(c.Name).Size > (2 << 20))
            Patch(stored.At() + stored.Length() * 3 / 4, std::string(16, '\x55'));
        else
            BreakZlibHeader(c.Name);
        const TRestoreOutcome outcome = Run({TOverwriteChoice::OverwriteAll, true});
        EXPECT_TRUE(outcome.Finished);
        ASSERT_EQ(outcome.Failures.size(), 1u);
        EXPECT_EQ(outcome.Failures[0].Name, c.Name);
        EXPECT_EQ(outcome.Failures[0].Reason.rfind("its stored data is damaged (", 0), 0u)
            << outcome.Failures[0].Reason;
        for (const auto& [name, data] : contents) {
            if (name != c.Name) {
                EXPECT_EQ(ReadFile(target + name), data) << name;
            }
        }
        EXPECT_EQ(Restored(c.Name), c.Existing);
        if (c.Existing) {
            EXPECT_EQ(ReadFile(target + c.Name), std::string("kept ") + c.Name);
        }
        EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(target), {})),
                  contents.size() - (c.Existing ? 0 : 1));
    }
}

TEST_F(RestoreAhead, DamagedFileThatIsLeftIsNotRead) {
    FDir.Write("out/noise.bin", "kept");
    BreakZlibHeader("noise.bin");
    ASSERT_TRUE(Run({TOverwriteChoice::Skip, true}).Succeeded());
    EXPECT_EQ(ReadFile(target + "noise.bin"), "kept");
    EXPECT_EQ(ReadFile(target + "z.txt"), "small z");
}

// A record that claims fewer bytes than its data unpacks to: the data is what gets written,
// without holding it all in memory.
TEST_F(RestoreAhead, RecordSmallerThanItsDataIsStreamedWhole) {
    std::string size(4, '\0');
    StoreLe32(size.data(), 10);
    Patch(pbf->StoredData(File("zeros")).At() - static_cast<std::int64_t>(kFileEntrySize) + 12, size);
    Reopen();
    effective = pbf->EffectiveList(0, true);
    files = effective.Files();
    ASSERT_EQ(File("zeros").Size, 10);
    ASSERT_TRUE(Run().Succeeded());
    EXPECT_EQ(ReadFile(target + "zeros"), contents["zeros"]);
}

// Whole restores of uncompressed archives, where neighbouring records are read with one call,
// compared byte for byte with the project.
class RestoreWhole : public ArchiveTest {
protected:
    void ExpectRestoresTheProject(int point) {
        effective = pbf->EffectiveList(point, true);
        TProgress quiet;
        const std::string out = FDir / "out/";
        const TRestoreOutcome outcome =
            RestoreFiles(*pbf, effective.Files(), out, {}, quiet, nullptr, nullptr, nullptr);
        EXPECT_TRUE(outcome.Succeeded());
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Project())) {
            if (!entry.is_regular_file())
                continue;
            const std::string rel = entry.path().string().substr(Project().size());
            EXPECT_EQ(ReadFile(out + rel), ReadFile(entry.path().string())) << rel;
            ++count;
        }
        EXPECT_EQ(count, effective.Files().size());
    }
};

// More than the window the workers may hold ahead at once.
TEST_F(RestoreWhole, SmallFilesBeyondTheWindowReadAhead) {
    Create(true, kCompressionNone);
    for (unsigned i = 0; i < 60; ++i)
        Put("f" + std::to_string(i) + ".bin", RandomBytes(1000000, i));
    ASSERT_EQ(Backup(), TBackupResult::Written);
    ExpectRestoresTheProject(0);
}

// A later restore point lists its own records, then references to older ones that lie before
// them in the archive: neighbours in the list are not neighbours in the file.
TEST_F(RestoreWhole, LaterPointWithReferences) {
    Create(true, kCompressionNone);
    for (unsigned i = 0; i < 40; ++i)
        Put("src/f" + std::to_string(i) + ".txt", RandomBytes(100 + 97 * i, i));
    ASSERT_EQ(Backup(), TBackupResult::Written);
    for (unsigned i = 0; i < 40; i += 3)
        Put("src/f" + std::to_string(i) + ".txt", RandomBytes(200 + 31 * i, 100 + i), 1710000000);
    Put("new.txt", "added later");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    ExpectRestoresTheProject(1);
}

TEST(RestoreTarget, FolderAndPath) {
    EXPECT_EQ(RestoreTargetFolder(""), "/");
    EXPECT_EQ(RestoreTargetFolder("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(RestoreTargetFolder("/tmp/x/"), "/tmp/x/");
    TempDir dir;
    const std::string root = dir / "t/";
    TTargetFolders folders;
    EXPECT_EQ(TTargetFile(root, "src\\sub\\a.pas", true, folders).Path(), root + "src/sub/a.pas");
    EXPECT_EQ(TTargetFile(root, "src\\sub\\a.pas", false, folders).Path(), root + "a.pas");
    EXPECT_THROW(TTargetFile(root, "..\\a", true, folders), Error);
}

// One file's place and a run's places follow one rule: the same names are refused, with or
// without paths, and the rest land where the run would put them.
TEST(RestoreTarget, OneFileIsPlacedAsARunPlacesIt) {
    TempDir dir;
    const std::string root = dir / "t/";
    const std::string longPart(NAME_MAX + 1, 'x');
    const char* const names[] = {"a.pas", "src\\a.pas", "..\\a", "src\\\\a", "C:\\a", "/etc/a"};
    std::vector<TEffectiveFile> files;
    for (const char* name : names)
        files.emplace_back().Name = name;
    files.emplace_back().Name = longPart + "\\a.pas";
    files.emplace_back().Name = "src\\" + longPart;
    for (const bool keepPaths : {true, false}) {
        const TRestorePlaces places(files, keepPaths);
        TTargetFolders folders;
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].Name + (keepPaths ? " with paths" : " without paths"));
            if (places.Refusal(i) != TRefusal::None) {
                EXPECT_THROW(TTargetFile(root, files[i].Name, keepPaths, folders), Error);
                continue;
            }
            std::string expected = root;
            for (const std::string& part : places.Folder(places.Of(i).Folder))
                expected += part + "/";
            expected += places.Of(i).Name;
            EXPECT_EQ(TTargetFile(root, files[i].Name, keepPaths, folders).Path(), expected);
        }
    }
}

} // namespace
} // namespace vk

namespace vk {
namespace {

// Records how far each large file has come, as the progress bar sees it.
struct PartsProgress : TProgress {
    explicit PartsProgress(std::vector<std::pair<std::int64_t, std::int64_t>>& parts) : Parts(parts) {}
    void ProgressPart(std::int64_t done, std::int64_t total) override { Parts.emplace_back(done, total); }
    std::vector<std::pair<std::int64_t, std::int64_t>>& Parts;
};

// Rising parts that end at the file's size, several of them.
void ExpectMovingParts(const std::vector<std::pair<std::int64_t, std::int64_t>>& parts, std::int64_t total) {
    ASSERT_GE(parts.size(), 3u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].second, total);
        if (i > 0) {
            EXPECT_GT(parts[i].first, parts[i - 1].first);
        }
    }
    EXPECT_EQ(parts.back().first, total);
}

class LargeFileProgress : public ArchiveTest {};

TEST_F(LargeFileProgress, MovesWhileALargeFileIsPackedAndUnpacked) {
    for (const std::uint8_t compression : {kCompressionZlib, kCompressionNone}) {
        SCOPED_TRACE(compression ? "zlib" : "unpacked");
        Create(true, compression);
        const std::string content = RandomBytes(5 << 20, 7);
        Put("large.bin", content);
        std::vector<std::pair<std::int64_t, std::int64_t>> parts;
        pbf->SetProgressFactory([&parts] { return std::make_unique<PartsProgress>(parts); });
        ASSERT_EQ(Backup(), TBackupResult::Written);
        ExpectMovingParts(parts, static_cast<std::int64_t>(content.size()));

        parts.clear();
        effective = pbf->EffectiveList(0, true);
        PartsProgress progress(parts);
        ASSERT_TRUE(
            RestoreFiles(*pbf, effective.Files(), FDir / "out/", {}, progress, nullptr, nullptr, nullptr).Succeeded());
        EXPECT_EQ(ReadFile(FDir / "out/large.bin"), content);
        // Packed data is read in pieces of its stored length.
        ASSERT_FALSE(parts.empty());
        ExpectMovingParts(parts, parts.back().second);
        pbf.reset();
        std::filesystem::remove_all(FDir / "out");
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

} // namespace
} // namespace vk
