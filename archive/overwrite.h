#pragma once

#include <functional>

namespace vk {

// Answers to "File already exists. What to do?", as indexes of its choices.
enum TOverwriteChoice : int {
    ocNone = -1,
    ocSkip = 0,
    ocSkipAll = 1,
    ocOverwrite = 2,
    ocOverwriteAll = 3,
    ocOnlyNewer = 4,
};

enum class TOverwriteAction { Write, Leave, Stop };

struct TOverwriteAnswer {
    int Choice = ocSkip; // the selected item, whichever button closed the question
    bool Accepted = false;
};

// Asks the user about one existing file; `preselected` is the remembered answer (or ocSkip).
using TOverwriteAsk = std::function<TOverwriteAnswer(int preselected)>;

// Decides what happens to an existing target file. `lastChoice` is the answer remembered for
// the run (ocNone at its start); "Skip" and "Overwrite" keep asking, the other answers decide
// the rest of the run. Dates are day-count values at two-second resolution.
TOverwriteAction DecideOverwrite(int& lastChoice, double existingFileDate, double storedFileDate,
                                 const TOverwriteAsk& ask);

} // namespace vk
