/*
 * Runs the decision whether an existing file is overwritten through sequences of answers.
 * DecideOverwrite gets the remembered choice, two dates and a callback that asks the user; it
 * calls back when the remembered choice does not settle the matter, and updates that choice for
 * the next file.
 */
#include "archive/overwrite.h"

#include <gtest/gtest.h>
#include <vector>

namespace vk {
namespace {

using Action = TOverwriteAction;

// One run of several existing targets: what the user answers when asked, and what happens.
struct Step {
    // Under OnlyNewer, existing 1 against stored 2 writes, while 2 against 2 and 3 against 2 leave
    // the file: equal dates do not count as newer.
    double existing, stored;
    bool asks;
    // A false second member stands for a cancelled question: the action is Stop, yet the selected
    // choice is still remembered.
    TOverwriteAnswer answer; // used when asked
    Action action;
    TOverwriteChoice remembered;
};

struct AnswerRun {
    const char* name;
    std::vector<Step> steps;
};

TEST(DecideOverwrite, RunsOfAnswers) {
    const AnswerRun runs[] = {
        {"confirming untouched applies Skip and asks again",
         {{1, 2, true, {TOverwriteChoice::Skip, true}, Action::Leave, TOverwriteChoice::Skip},
          {1, 2, true, {TOverwriteChoice::Skip, true}, Action::Leave, TOverwriteChoice::Skip}}},
        {"Skip all stops asking",
         {{1, 2, true, {TOverwriteChoice::SkipAll, true}, Action::Leave, TOverwriteChoice::SkipAll},
          {1, 2, false, {}, Action::Leave, TOverwriteChoice::SkipAll}}},
        {"Overwrite keeps asking",
         {{1, 2, true, {TOverwriteChoice::Overwrite, true}, Action::Write, TOverwriteChoice::Overwrite},
          {1, 2, true, {TOverwriteChoice::Overwrite, true}, Action::Write, TOverwriteChoice::Overwrite}}},
        {"Overwrite all",
         {{1, 2, true, {TOverwriteChoice::OverwriteAll, true}, Action::Write, TOverwriteChoice::OverwriteAll},
          {5, 2, false, {}, Action::Write, TOverwriteChoice::OverwriteAll}}},
        {"Only newer decides by date without asking again",
         {{1, 2, true, {TOverwriteChoice::OnlyNewer, true}, Action::Write, TOverwriteChoice::OnlyNewer},
          {2, 2, false, {}, Action::Leave, TOverwriteChoice::OnlyNewer},
          {3, 2, false, {}, Action::Leave, TOverwriteChoice::OnlyNewer},
          {1, 2, false, {}, Action::Write, TOverwriteChoice::OnlyNewer}}},
        {"Cancel stops and remembers the selection",
         {{1, 2, true, {TOverwriteChoice::OverwriteAll, false}, Action::Stop, TOverwriteChoice::OverwriteAll}}},
    };
    for (const AnswerRun& run : runs) {
        SCOPED_TRACE(run.name);
        // Carried from step to step within a run, and back to None for the next so that no earlier
        // answer leaks in.
        TOverwriteChoice last = TOverwriteChoice::None;
        for (const Step& step : run.steps) {
            bool asked = false;
            const Action action = DecideOverwrite(last, step.existing, step.stored, [&](TOverwriteChoice) {
                asked = true;
                return step.answer;
            });
            EXPECT_EQ(asked, step.asks);
            EXPECT_EQ(action, step.action);
            EXPECT_EQ(last, step.remembered);
        }
    }
}

TEST(DecideOverwrite, QuestionPreselectsThePreviousAnswer) {
    TOverwriteChoice last = TOverwriteChoice::None;
    std::vector<TOverwriteChoice> preselected;
    auto ask = [&](TOverwriteChoice pre) {
        preselected.push_back(pre);
        return TOverwriteAnswer{TOverwriteChoice::Overwrite, true};
    };
    // The first call finds None and preselects Skip. The answer Overwrite stays in last, so the
    // second call preselects Overwrite.
    DecideOverwrite(last, 1, 2, ask);
    DecideOverwrite(last, 1, 2, ask);
    EXPECT_EQ(preselected, (std::vector<TOverwriteChoice>{TOverwriteChoice::Skip, TOverwriteChoice::Overwrite}));
}

} // namespace
} // namespace vk
