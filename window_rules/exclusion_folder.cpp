#include "window_rules/exclusion_folder.h"

#include "support/paths.h"
#include "support/stored_text.h"
#include "window_rules/project_fields.h"

namespace vk {

std::string ExcludedFolderEntry(const std::string& projectFolder, const std::string& pickedFolder) {
    // Folders compare without regard to case, but on this system a name's case is part of the
    // name: the existence test takes the picked folder's own spelling.
    const std::string lowered = RelativePath(LowerAsciiLetters(projectFolder), LowerAsciiLetters(pickedFolder));
    if (lowered.empty())
        return {};
    const std::string spelled = pickedFolder.substr(pickedFolder.size() - lowered.size());
    if (!DirectoryExists(projectFolder + spelled))
        return {};
    return ExcludedFolderEntryFor(lowered);
}

} // namespace vk
