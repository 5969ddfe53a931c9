#pragma once

#include "archive/pbf.h"
#include "support/errors.h"
#include "support/stored_text.h"

#include <functional>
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
// A name as listings print it: as it is, or, when it holds a backslash, a double quote, a
// control character or bytes that are not UTF-8, in double quotes with C escapes (as ls and git
// do), so that every line of a listing is one name a script can trust. Messages quote `always`.
std::string QuotedName(const std::string& name, bool always = false);
// A stored name shown and quoted.
std::string ListedName(const std::string& stored);

// Why an archive cannot be used, when it is not there or not a file: "PATH" does not exist,
// is a folder...; empty when it is a file.
std::string ArchiveFileProblem(const std::string& path);

// An error met reading a stored file's data, as the error that names the file and why.
Error StoredFileError(const TEffectiveFile& file, const Error& cause);
// Runs `read` (the reading of `file`'s data), throwing its errors as StoredFileError.
void ReadingStoredFile(const TEffectiveFile& file, const std::function<void()>& read);

// A folder given on the command line as an absolute path with a trailing '/'.
std::string AbsoluteFolder(const std::string& path);

// Gives the archive a progress line on the terminal when standard error is one.
void UseTerminalProgress(TPBF& pbf);

} // namespace vk::cli
