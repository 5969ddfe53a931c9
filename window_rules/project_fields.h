#pragma once

#include <string>

namespace vk {

// Checks of the project dialog's fields, in the order the dialog makes them.

inline constexpr const char* kProjectNameRequired = "Project name is requires!";
inline constexpr const char* kInvalidProjectFolder = "Invalid project folder (it must exists)!";
inline constexpr const char* kArchiveNameRequired = "Archive file name requires!";
inline constexpr const char* kFolderForExclusions = "You must enter project folder to edit exclusions!";

bool DirectoryExists(const std::string& path);

// The first refusal for these fields, or empty when they may be saved. Only emptiness counts
// for the name and the file: blanks are kept as typed.
std::string ProjectFieldsProblem(const std::string& name, const std::string& folder, const std::string& file);

// A typed folder as the archive stores it: absolute, with a trailing '/'.
std::string ProjectFolderPath(const std::string& typed);

} // namespace vk
