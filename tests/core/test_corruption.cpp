// Valid archives with one byte changed or cut short at every position: opening and reading
// everything may fail, but only with the engine's own error texts, and whatever the check calls
// sound must read back in full.

#include "archive/check.h"
#include "archive/pbf.h"
#include "fault_fs.h"
#include "support/errors.h"
#include "test_util.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>

namespace vk::test {
namespace {

const std::string kArchive = "/corrupt/archive.pbf";

// Opens and reads everything a user can reach; the error text, or "" when all of it read.
std::string ReadEverything(TFileSystem& fs) {
    try {
        TPBF pbf(kArchive, fs);
        const TOpenResult result = pbf.Open(true);
        if (result != TOpenResult::Ok && result != TOpenResult::NoFolder)
            return "result " + std::to_string(static_cast<int>(result));
        (void)pbf.DataSize();
        for (int p = 0; p < pbf.PointCount(); ++p) {
            const TEffectiveList effective = pbf.EffectiveList(p, true);
            for (const TEffectiveFile& file : effective.Files()) {
                (void)pbf.ReadContent(file);
                (void)pbf.FindStoredFile(p, file.Name);
            }
        }
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

bool Allowed(const std::string& outcome) {
    static const std::set<std::string> texts = {"", "Stream read error", "Error", "result 2"};
    // A packed text that does not unpack is named.
    const bool namedText =
        outcome.rfind("The archive is damaged: ", 0) == 0 && outcome.ends_with(" cannot be unpacked.");
    return texts.count(outcome) > 0 || namedText || outcome.rfind("Unknown compression kind ", 0) == 0;
}

struct TDamage {
    const char* Name;
    std::function<void(std::string& bytes, std::size_t at)> Apply;
};

const TDamage kDamages[] = {
    {"flip", [](std::string& b, std::size_t at) { b[at] = static_cast<char>(~b[at]); }},
    {"increment", [](std::string& b, std::size_t at) { b[at] = static_cast<char>(b[at] + 1); }},
    {"zero", [](std::string& b, std::size_t at) { b[at] = 0; }},
    {"cut", [](std::string& b, std::size_t at) { b.resize(at); }},
};

// The fuzzer's seeds: real archives of every shape made by the program, and the hand-made
// fixtures with their ToDo lists.
std::vector<std::string> Archives() {
    std::vector<std::string> paths;
    const std::string corpus = std::string(VORKEEP_TEST_DATA_DIR) + "/../../fuzz/corpus/archive";
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(Corruption, EveryByteChangedOrCutGivesTheEngineErrorsAndCheckAgrees) {
    std::map<std::string, int> outcomes;
    for (const std::string& path : Archives()) {
        const std::string original = ReadFile(path);
        ASSERT_GT(original.size(), 32u) << path;
        for (const TDamage& damage : kDamages)
            for (std::size_t at = 0; at < original.size(); ++at) {
                std::string bytes = original;
                damage.Apply(bytes, at);
                TFaultFileSystem fs;
                fs.Put(kArchive, bytes);
                const std::string what =
                    std::filesystem::path(path).filename().string() + ", " + damage.Name + " at " + std::to_string(at);
                std::string outcome;
                try {
                    outcome = ReadEverything(fs);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << what << ": " << e.what();
                    continue;
                }
                ++outcomes[outcome];
                EXPECT_TRUE(Allowed(outcome)) << what << ": " << outcome;
                const bool sound = IsSound(CheckArchive(kArchive, true, fs));
                EXPECT_TRUE(!sound || outcome.empty())
                    << what << ": the check calls it sound, reading says " << outcome;
            }
    }
    for (const auto& [outcome, count] : outcomes)
        std::cout << "[ outcome  ] " << (outcome.empty() ? "read in full" : outcome) << ": " << count << "\n";
}

} // namespace
} // namespace vk::test
