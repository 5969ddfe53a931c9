/*
 * Settles one existing file: asks unless the remembered answer covers the whole run, stores the
 * reply in the caller's variable, then maps it to an action.
 */
#include "archive/overwrite.h"

namespace vk {

TOverwriteAction DecideOverwrite(TOverwriteChoice& lastChoice, double existingFileDate, double storedFileDate,
                                 const TOverwriteAsk& ask) {
    if (lastChoice == TOverwriteChoice::None || lastChoice == TOverwriteChoice::Skip ||
        lastChoice == TOverwriteChoice::Overwrite) {
        const TOverwriteAnswer answer = ask(lastChoice == TOverwriteChoice::None ? TOverwriteChoice::Skip : lastChoice);
        // Stored even when the question was declined, so the caller's variable changes on Stop
        // too.
        lastChoice = answer.Choice;
        if (!answer.Accepted)
            return TOverwriteAction::Stop;
    }
    switch (lastChoice) {
    case TOverwriteChoice::Overwrite:
    case TOverwriteChoice::OverwriteAll:
        return TOverwriteAction::Write;
    case TOverwriteChoice::OnlyNewer:
        // Equal dates leave the existing file alone.
        return existingFileDate < storedFileDate ? TOverwriteAction::Write : TOverwriteAction::Leave;
    default:
        return TOverwriteAction::Leave;
    }
}

} // namespace vk
