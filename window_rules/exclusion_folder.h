#pragma once

#include <string>

namespace vk {

inline constexpr const char* kCannotAddFolder = "Cann't add such folder!";

// The entry the exclusions dialog adds for a folder picked below the project folder
// (`projectFolder` ends with '/'): the picked folder's path after the project folder, letters
// A-Z lower-cased, with '\' separators and a trailing '\' ("src\old\"). Empty when the picked
// folder is the project folder itself, lies outside it or does not exist.
std::string ExcludedFolderEntry(const std::string& projectFolder, const std::string& pickedFolder);

} // namespace vk
