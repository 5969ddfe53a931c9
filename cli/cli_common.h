#pragma once

#include "archive/pbf.h"
#include "support/stored_text.h"

#include <memory>
#include <string>

namespace vk::cli {

enum class TAccess { Read, Write };

// Opens an archive for a command. Readers open beside a running window program; writers hold
// the archive. Results other than "loaded" become errors with a clear text; a missing project
// folder is an error only when `needFolder`.
std::unique_ptr<TPBF> OpenArchive(const std::string& path, TAccess access, bool needFolder = false);

// A restore point index given on the command line; must name an existing restore point.
int ParsePointIndex(const std::string& text, const TPBF& pbf);
// "A.B.C.D" with each part in its field's range.
TVersion ParseVersion(const std::string& text);

// A relative name is typed with '/' or '\' (ToStoredName) and shown as this system spells it.
inline std::string ShownName(const std::string& stored) {
    return ToNativeName(stored);
}

// A folder given on the command line as an absolute path with a trailing '/'.
std::string AbsoluteFolder(const std::string& path);

// Gives the archive a progress line on the terminal when standard error is one.
void UseTerminalProgress(TPBF& pbf);

} // namespace vk::cli
