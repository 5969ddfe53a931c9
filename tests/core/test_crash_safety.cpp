// Every writing operation of the archive, interrupted at every I/O call: killed, hit by a power
// cut that keeps, loses or tears what was not synced, killed again while the next Open rolls
// back, or failed with EIO, ENOSPC, a short write or a failing fsync (once, or from then on).
// Afterwards the archive must open, its used part must be byte for byte the state before or
// after the operation, and every file of every restore point must read back.
//
// Set VORKEEP_FAULT_EXHAUSTIVE=1 for every seed and every recovery crash of every case.

#include "archive/pbf.h"
#include "fault_fs.h"
#include "support/daycount.h"
#include "support/errors.h"
#include "test_util.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace vk::test {
namespace {

const std::string kArchive = "/vault/backup.pbf";
const std::string kJournal = kArchive + "-journal";

bool Exhaustive() {
    const char* value = std::getenv("VORKEEP_FAULT_EXHAUSTIVE");
    return value && *value && std::string(value) != "0";
}

double FixedClock() {
    return 45678.5;
}

// What a reader finds in the archive.
struct TState {
    bool Present = false;
    std::string Used; // bytes [0, DataSize)
    std::vector<std::map<std::string, std::string>> Points;
    bool operator==(const TState&) const = default;
};

// Opens as the program does (rolling back a leftover journal) and reads everything; throws
// when the archive does not open or read.
TState Observe(TFaultFileSystem& fs, const std::vector<const TState*>& known = {}) {
    fs.Restart();
    TState state;
    TPBF pbf(kArchive, fs);
    const TOpenResult result = pbf.Open();
    if (result == TOpenResult::Missing)
        return state;
    if (result != TOpenResult::Ok && result != TOpenResult::NoFolder)
        throw Error("Open gave " + std::to_string(static_cast<int>(result)));
    if (fs.Get(kJournal))
        throw Error("the journal is still there after Open");
    state.Present = true;
    state.Used = fs.Get(kArchive)->substr(0, static_cast<std::size_t>(pbf.DataSize()));
    // What the files read is decided by the used part: a known one has been read back already.
    for (const TState* same : known)
        if (state.Used == same->Used)
            return *same;
    for (int p = 0; p < pbf.PointCount(); ++p) {
        const TEffectiveList effective = pbf.EffectiveList(p, true);
        auto& files = state.Points.emplace_back();
        for (const TEffectiveFile& file : effective.Files())
            files[file.Name] = pbf.ReadContent(file);
    }
    return state;
}

struct TOperation {
    const char* Name;
    bool Opens; // runs on an opened archive
    std::function<void(TPBF&, const std::string& project)> Run;
};

// Text that zlib cannot shrink, so that sections span several sectors.
std::string Noise(std::size_t size) {
    std::mt19937 random(static_cast<std::uint32_t>(size));
    std::string text;
    while (text.size() < size)
        text += static_cast<char>('a' + random() % 26);
    return text;
}

void PrintTo(const TOperation& operation, std::ostream* out) {
    *out << operation.Name;
}

void AddToDo(TPBF& pbf, const std::string& text, std::int32_t donePoint = -1) {
    std::vector<TToDoItem> items = pbf.ToDoItems();
    items.push_back({static_cast<std::int32_t>(items.size()), donePoint, 0xFF0000, text, "later"});
    pbf.SaveToDo(std::move(items));
}

TProjectProperties Properties(const std::string& name, const std::string& description, const std::string& project,
                              const std::string& masks, const std::string& folders) {
    return {name, description, project, SplitListText(masks), SplitListText(folders)};
}

const std::vector<TOperation>& Operations() {
    static const std::vector<TOperation> operations = {
        {"CreateNew", false,
         [](TPBF& pbf, const std::string& project) {
             pbf.CreateNew("Replacement", "A new start", project, "*.o\r\n", "bin/\r\n", false, kCompressionNone);
         }},
        {"Backup", true,
         [](TPBF& pbf, const std::string&) {
             pbf.Backup({1, 2, 3, 4}, "third", true);
         }},
        {"DeleteLastPoint", true, [](TPBF& pbf, const std::string&) { pbf.DeleteLastPoint(); }},
        {"SetPropertiesLonger", true,
         [](TPBF& pbf, const std::string& project) {
             pbf.SetProperties(Properties("A much longer project name", std::string(700, 'd'), project,
                                          "*.tmp\r\n*.bak\r\n", "out/\r\n"));
         }},
        {"SetPropertiesShorter", true,
         [](TPBF& pbf, const std::string& project) { pbf.SetProperties(Properties("P", "", project, "", "")); }},
        {"SaveToDoMore", true, [](TPBF& pbf, const std::string&) { AddToDo(pbf, std::string(600, 't')); }},
        {"SaveToDoFewer", true,
         [](TPBF& pbf, const std::string&) {
             std::vector<TToDoItem> items = pbf.ToDoItems();
             items.resize(1);
             pbf.SaveToDo(std::move(items));
         }},
        {"Shrink", true, [](TPBF& pbf, const std::string&) { pbf.Shrink(); }},
    };
    return operations;
}

// How one case ended.
enum class TEnd { Done, Failed, Killed };

class CrashSafety : public ::testing::TestWithParam<TOperation> {
protected:
    static void SetUpTestSuite() {
        SetClockForTesting(FixedClock);
        FProject = std::make_unique<TempDir>();
        Put("a.txt", "alpha\n");
        Put("src/main.c", "int main() { return 0; }\n");
        Put("empty", "");
        std::string data;
        for (int i = 0; i < 3000; ++i)
            data += static_cast<char>(i * 7919 % 251);
        Put("data.bin", data);
        Put("notes.txt", Noise(1500));

        FBase = std::make_unique<TFaultFileSystem>();
        // Compared by size and date: hashing the large file in every run would only cost time.
        TPBF(kArchive, *FBase).CreateNew("Test", "Base archive", Project(), "*.o\r\n", "", false, kCompressionZlib);
        TPBF pbf(kArchive, *FBase);
        ASSERT_EQ(pbf.Open(), TOpenResult::Ok);
        ASSERT_EQ(pbf.Backup({1, 0, 0, 1}, "first", true).Result, TBackupResult::Written);
        Put("a.txt", "alpha, changed\n");
        ::unlink((Project() + "empty").c_str());
        ASSERT_EQ(pbf.Backup({1, 0, 0, 2}, "second", true).Result, TBackupResult::Written);
        AddToDo(pbf, "done in the first", 1);
        AddToDo(pbf, "still open\r\nwith two lines");
        AddToDo(pbf, Noise(2000));
        // Dead bytes after the used part, for Shrink.
        pbf.SetProperties(Properties("Test", Noise(900), Project(), "*.o\r\n", ""));
        pbf.SetProperties(Properties("Test", "Base archive", Project(), "*.o\r\n", ""));
        ASSERT_GT(pbf.ArchiveSize(), pbf.DataSize());

        // What the next backup finds: a changed, a new (streamed: over the packing limit) and a
        // deleted file.
        Put("a.txt", "alpha, changed again\n");
        std::string big;
        while (big.size() < (2u << 20) + 100)
            big += "a line of a large generated source file\n";
        Put("gen/big.c", big);
        ::unlink((Project() + "src/main.c").c_str());
    }
    static void TearDownTestSuite() {
        SetClockForTesting(nullptr);
        FBase.reset();
        FProject.reset();
    }

    static std::string Project() { return FProject->Path() + "project/"; }
    static void Put(const std::string& rel, const std::string& data) {
        const std::string path = FProject->Write("project/" + rel, data);
        struct utimbuf times {
            1700000000, 1700000000
        };
        ::utime(path.c_str(), &times);
    }

    // Runs the operation on `fs`; `arm` sets the fault once the archive is open.
    static TEnd Run(TFaultFileSystem& fs, const std::function<void()>& arm,
                    const std::function<void(TPBF&)>& after = nullptr, bool operate = true) {
        fs.Restart();
        TPBF pbf(kArchive, fs);
        if ((GetParam().Opens || !operate) && pbf.Open() > TOpenResult::NoFolder)
            throw Error("the base archive does not open");
        fs.ResetCalls();
        arm();
        TEnd end = TEnd::Done;
        try {
            if (operate)
                GetParam().Run(pbf, Project());
        } catch (const TKilled&) {
            return TEnd::Killed;
        } catch (const Error&) {
            end = TEnd::Failed;
        }
        if (after)
            after(pbf);
        return end;
    }

    // The states before and after the operation, run without faults.
    void SetUp() override {
        TFaultFileSystem before(*FBase);
        FBefore = Observe(before);
        TFaultFileSystem after(*FBase);
        ASSERT_EQ(Run(after, [] {}), TEnd::Done);
        FCalls = after.Calls();
        FAfter = Observe(after);
        if (GetParam().Name != std::string("Shrink")) {
            ASSERT_NE(FBefore.Used, FAfter.Used);
        }
    }

    // Checks the archive after a case; `allowed` says which states may be found.
    void Expect(TFaultFileSystem& fs, bool mayBeBefore, bool mayBeAfter, const std::string& what) {
        ++FCases;
        std::string problem;
        try {
            const TState found = Observe(fs, {&FBefore, &FAfter});
            const bool before = found == FBefore, after = found == FAfter;
            if (!(mayBeBefore && before) && !(mayBeAfter && after))
                problem = before  ? "found the state before the operation"
                          : after ? "found the state after the operation"
                                  : "found a state that is neither before nor after the operation";
        } catch (const Error& e) {
            problem = std::string("the archive does not read: ") + e.what();
        }
        if (!problem.empty() && ++FFailures <= 10)
            ADD_FAILURE() << GetParam().Name << ", " << what << ": " << problem;
    }

    std::vector<std::uint32_t> Seeds() const {
        std::vector<std::uint32_t> seeds;
        for (std::uint32_t s = 0; s < (Exhaustive() ? 24u : 5u); ++s)
            seeds.push_back(s);
        return seeds;
    }

    // Kills the Open that rolls back after `crashed`, at each of its calls, then opens again.
    void KillRecovery(const TFaultFileSystem& crashed, const std::string& what, std::uint32_t seed) {
        TFaultFileSystem probe(crashed);
        probe.Restart();
        {
            TPBF pbf(kArchive, probe);
            try {
                pbf.Open();
            } catch (const Error&) {
            }
        }
        const std::int64_t calls = probe.Calls();
        for (std::int64_t k = 0; k < calls; ++k) {
            TFaultFileSystem fs(crashed);
            fs.Restart();
            fs.KillAfter(k);
            try {
                TPBF pbf(kArchive, fs);
                pbf.Open();
            } catch (const TKilled&) {
            } catch (const Error&) {
            }
            if (seed != 0)
                fs.PowerCut(seed);
            Expect(fs, true, true, what + ", recovery killed after call " + std::to_string(k));
        }
    }

    static std::unique_ptr<TempDir> FProject;
    static std::unique_ptr<TFaultFileSystem> FBase;
    TState FBefore, FAfter;
    std::int64_t FCalls = 0;
    int FCases = 0;
    int FFailures = 0;
};

std::unique_ptr<TempDir> CrashSafety::FProject;
std::unique_ptr<TFaultFileSystem> CrashSafety::FBase;

TEST_P(CrashSafety, KilledOrPowerCutAtEveryCall) {
    const auto seeds = Seeds();
    for (std::int64_t k = 0; k <= FCalls; ++k) {
        TFaultFileSystem crashed(*FBase);
        const TEnd end = Run(crashed, [&] { crashed.KillAfter(k); });
        const bool done = end == TEnd::Done;
        ASSERT_NE(end, TEnd::Failed) << "killed after call " << k;
        const std::string at = "killed after call " + std::to_string(k);
        {
            TFaultFileSystem fs(crashed);
            Expect(fs, !done, true, at);
        }
        KillRecovery(crashed, at, 0);
        for (std::uint32_t seed : seeds) {
            TFaultFileSystem fs(crashed);
            fs.PowerCut(seed);
            const std::string cut =
                "power cut after call " + std::to_string(k) + " (seed " + std::to_string(seed) + ")";
            if (Exhaustive() || seed == 2)
                KillRecovery(fs, cut, seed);
            Expect(fs, !done, true, cut);
        }
    }
    std::cout << "[ cases    ] " << GetParam().Name << ": " << FCalls << " calls; killed after each, then "
              << seeds.size() << " power cuts each, recovery killed at each of its calls: " << FCases
              << " outcomes checked\n";
}

TEST_P(CrashSafety, FailingCallsOnceOrForGood) {
    const bool opens = GetParam().Opens;
    // After a failure the same object must either make the next change on top of a whole state
    // (before or after) or refuse it, never build on half of the failed change.
    TState beforeMore, afterMore;
    if (opens) {
        TFaultFileSystem before(*FBase);
        Run(
            before, [] {}, [](TPBF& pbf) { AddToDo(pbf, "follow-up"); }, false);
        beforeMore = Observe(before);
        TFaultFileSystem after(*FBase);
        Run(
            after, [] {}, [](TPBF& pbf) { AddToDo(pbf, "follow-up"); });
        afterMore = Observe(after);
    }
    for (TFault fault : {TFault::Eio, TFault::Enospc, TFault::ShortWrite, TFault::FsyncFails}) {
        for (bool persistent : {false, true}) {
            for (std::int64_t k = 1; k <= FCalls; ++k) {
                const std::string what =
                    std::string(FaultName(fault)) + (persistent ? " from call " : " at call ") + std::to_string(k);
                TFaultFileSystem fs(*FBase);
                bool followedUp = false;
                std::string refused;
                const TEnd end = Run(
                    fs, [&] { fs.FailAt(k, fault, persistent); },
                    [&](TPBF& pbf) {
                        fs.Heal();
                        if (!opens)
                            return;
                        try {
                            AddToDo(pbf, "follow-up");
                            followedUp = true;
                        } catch (const Error& e) {
                            refused = e.what();
                        }
                    });
                ASSERT_NE(end, TEnd::Killed);
                if (!refused.empty() && !(persistent && end == TEnd::Failed))
                    ADD_FAILURE() << GetParam().Name << ", " << what << ": the next change failed: " << refused;
                // A failed operation leaves the state before; a finished one may have lost only
                // its last folder sync, which a power cut can show.
                const bool mayBeBefore = end == TEnd::Failed;
                const bool mayBeAfter = end == TEnd::Done;
                if (followedUp) {
                    ++FCases;
                    TFaultFileSystem check(fs);
                    const TState found = Observe(check);
                    // (The follow-up writes the object's state, which a failure leaves as it was.)
                    EXPECT_TRUE(found == beforeMore || found == afterMore)
                        << GetParam().Name << ", " << what << ": the follow-up change is not on a whole state";
                } else {
                    TFaultFileSystem check(fs);
                    Expect(check, mayBeBefore, mayBeAfter, what);
                }
                if (!followedUp) {
                    fs.PowerCut(2 + static_cast<std::uint32_t>(k));
                    Expect(fs, true, mayBeAfter, what + ", then a power cut");
                }
            }
        }
    }
    std::cout << "[ cases    ] " << GetParam().Name << ": " << FCalls
              << " calls x 4 faults x once/for good = " << 8 * FCalls << " runs, " << FCases << " outcomes checked\n";
}

// The Open after a kill fails at each of its calls: it may give up with an error, but it must
// never drop or half apply the rollback.
TEST_P(CrashSafety, FailingCallsWhileRollingBack) {
    int runs = 0;
    for (std::int64_t killed = 1; killed < FCalls; killed += Exhaustive() ? 1 : 3) {
        TFaultFileSystem crashed(*FBase);
        Run(crashed, [&] { crashed.KillAfter(killed); });
        TFaultFileSystem probe(crashed);
        Observe(probe);
        const std::int64_t calls = probe.Calls();
        for (TFault fault : {TFault::Eio, TFault::ShortWrite, TFault::FsyncFails})
            for (bool persistent : {false, true})
                for (std::int64_t k = 1; k <= calls; ++k) {
                    TFaultFileSystem fs(crashed);
                    fs.Restart();
                    fs.FailAt(k, fault, persistent);
                    try {
                        TPBF(kArchive, fs).Open();
                    } catch (const Error&) {
                    }
                    Expect(fs, true, true,
                           "killed after call " + std::to_string(killed) + ", then " + FaultName(fault) +
                               (persistent ? " from call " : " at call ") + std::to_string(k) + " of the rollback");
                    ++runs;
                }
    }
    std::cout << "[ cases    ] " << GetParam().Name << ": " << runs << " rollbacks with a failing call\n";
}

std::string OperationName(const ::testing::TestParamInfo<TOperation>& operation) {
    return operation.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashSafety, ::testing::ValuesIn(Operations()), OperationName);

} // namespace
} // namespace vk::test

namespace vk::test {
namespace {

// "Cannot tell" must never pass for "absent": a journal nobody sees is a rollback never done.
TEST(PosixFileSystem, ExistsTellsMissingFromUnknown) {
    TempDir dir;
    const std::string file = dir.Write("file", "x");
    EXPECT_TRUE(PosixFileSystem().Exists(file));
    EXPECT_FALSE(PosixFileSystem().Exists(dir / "none"));
    EXPECT_FALSE(PosixFileSystem().Exists(file + "/below"));
    ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
    EXPECT_THROW(PosixFileSystem().Exists(dir / "loop"), Error);

    const std::string archive = dir / "a.pbf";
    TPBF(archive).CreateNew("P", "", dir.Path(), "", "", true, kCompressionZlib);
    ASSERT_EQ(::symlink((dir / "a.pbf-journal").c_str(), (dir / "a.pbf-journal").c_str()), 0);
    TPBF pbf(archive);
    EXPECT_THROW(pbf.Open(), Error) << "the journal cannot be looked at";
    EXPECT_FALSE(pbf.IsOpen());
}

} // namespace
} // namespace vk::test
