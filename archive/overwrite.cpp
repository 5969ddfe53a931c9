#include "archive/overwrite.h"

namespace vk {

TOverwriteAction DecideOverwrite(int& lastChoice, double existingFileDate, double storedFileDate,
                                 const TOverwriteAsk& ask) {
    if (lastChoice == ocNone || lastChoice == ocSkip || lastChoice == ocOverwrite) {
        const TOverwriteAnswer answer = ask(lastChoice == ocNone ? ocSkip : lastChoice);
        lastChoice = answer.Choice;
        if (!answer.Accepted)
            return TOverwriteAction::Stop;
    }
    switch (lastChoice) {
    case ocOverwrite:
    case ocOverwriteAll:
        return TOverwriteAction::Write;
    case ocOnlyNewer:
        return existingFileDate < storedFileDate ? TOverwriteAction::Write : TOverwriteAction::Leave;
    default:
        return TOverwriteAction::Leave;
    }
}

} // namespace vk
