#pragma once

// How names and texts are kept in the archive, beside how this system spells them: every
// conversion between the two forms goes through here (archive/, the exclusions, cli/, dialogs/).

#include "support/ascii.h"

#include <string>

namespace vk {

// Relative names in the archive separate folders with '\' (a folder's own entry ends with one);
// this system uses '/'.
inline constexpr char kStoredSeparator = '\\';
std::string ToStoredName(std::string nativeName);
std::string ToNativeName(std::string storedName);

// What an excluded-folder entry and a scanned folder's relative name compare by.
std::string ExcludedFolderKey(const std::string& folder);
// An excluded-folder entry as the archive keeps it, for a folder relative to the project folder:
// its key with a trailing '\' ("src\old\").
std::string ExcludedFolderEntryFor(const std::string& relFolder);

// Multi-line texts (descriptions, ToDo texts) are stored with CR LF line breaks, the archive's
// convention; the editors on this system work with LF. Lone CR and lone LF count as breaks too.
std::string MemoTextToStored(const std::string& edited);
std::string StoredTextToMemo(const std::string& stored);

} // namespace vk
