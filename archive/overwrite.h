#pragma once

#include <functional>

namespace vk {

// Answers to "File already exists. What to do?", as indexes of its choices.
enum class TOverwriteChoice : int {
    None = -1,
    Skip = 0,
    SkipAll = 1,
    Overwrite = 2,
    OverwriteAll = 3,
    OnlyNewer = 4,
};

enum class TOverwriteAction { Write, Leave, Stop };

struct TOverwriteAnswer {
    TOverwriteChoice Choice = TOverwriteChoice::Skip; // the selected item, whichever button closed the question
    bool Accepted = false;
};

// Asks the user about one existing file; `preselected` is the remembered answer (or Skip).
using TOverwriteAsk = std::function<TOverwriteAnswer(TOverwriteChoice preselected)>;

// Decides what happens to an existing target file. `lastChoice` is the answer remembered for
// the run (None at its start); "Skip" and "Overwrite" keep asking, the other answers decide the
// rest of the run. Dates are day-count values at two-second resolution.
TOverwriteAction DecideOverwrite(TOverwriteChoice& lastChoice, double existingFileDate, double storedFileDate,
                                 const TOverwriteAsk& ask);

} // namespace vk
