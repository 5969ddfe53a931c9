#include "archive/overwrite.h"

#include <gtest/gtest.h>
#include <vector>

namespace vk {
namespace {

using Action = TOverwriteAction;

// One run of several existing targets: what the user answers when asked, and what happens.
struct Step {
    double existing, stored;
    bool asks;
    TOverwriteAnswer answer; // used when asked
    Action action;
    int remembered;
};

struct AnswerRun {
    const char* name;
    std::vector<Step> steps;
};

TEST(DecideOverwrite, RunsOfAnswers) {
    const AnswerRun runs[] = {
        {"confirming untouched applies Skip and asks again",
         {{1, 2, true, {ocSkip, true}, Action::Leave, ocSkip}, {1, 2, true, {ocSkip, true}, Action::Leave, ocSkip}}},
        {"Skip all stops asking",
         {{1, 2, true, {ocSkipAll, true}, Action::Leave, ocSkipAll}, {1, 2, false, {}, Action::Leave, ocSkipAll}}},
        {"Overwrite keeps asking",
         {{1, 2, true, {ocOverwrite, true}, Action::Write, ocOverwrite},
          {1, 2, true, {ocOverwrite, true}, Action::Write, ocOverwrite}}},
        {"Overwrite all",
         {{1, 2, true, {ocOverwriteAll, true}, Action::Write, ocOverwriteAll},
          {5, 2, false, {}, Action::Write, ocOverwriteAll}}},
        {"Only newer decides by date without asking again",
         {{1, 2, true, {ocOnlyNewer, true}, Action::Write, ocOnlyNewer},
          {2, 2, false, {}, Action::Leave, ocOnlyNewer},
          {3, 2, false, {}, Action::Leave, ocOnlyNewer},
          {1, 2, false, {}, Action::Write, ocOnlyNewer}}},
        {"Cancel stops and remembers the selection",
         {{1, 2, true, {ocOverwriteAll, false}, Action::Stop, ocOverwriteAll}}},
    };
    for (const AnswerRun& run : runs) {
        SCOPED_TRACE(run.name);
        int last = ocNone;
        int preselected = -2;
        for (const Step& step : run.steps) {
            bool asked = false;
            const Action action = DecideOverwrite(last, step.existing, step.stored, [&](int pre) {
                asked = true;
                preselected = pre;
                return step.answer;
            });
            EXPECT_EQ(asked, step.asks);
            EXPECT_EQ(action, step.action);
            EXPECT_EQ(last, step.remembered);
        }
    }
}

TEST(DecideOverwrite, QuestionPreselectsThePreviousAnswer) {
    int last = ocNone;
    std::vector<int> preselected;
    auto ask = [&](int pre) {
        preselected.push_back(pre);
        return TOverwriteAnswer{ocOverwrite, true};
    };
    DecideOverwrite(last, 1, 2, ask);
    DecideOverwrite(last, 1, 2, ask);
    EXPECT_EQ(preselected, (std::vector<int>{ocSkip, ocOverwrite}));
}

} // namespace
} // namespace vk
