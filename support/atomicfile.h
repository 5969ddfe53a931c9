#pragma once

#include <string>

namespace vk {

// Replaces `path` with `data` so that a crash leaves either the old or the new file: the data
// goes to a temporary file beside it, is flushed to disk and renamed over the target, and the
// folder is flushed too. The old file's permissions are kept. Throws vk::Error on failure, and
// the old file is then untouched.
void WriteFileAtomically(const std::string& path, const std::string& data);

// Flushes a folder's entries (a rename or unlink in it) to disk.
bool SyncFolder(const std::string& folder);

} // namespace vk
