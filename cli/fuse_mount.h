#pragma once

#include "archive/mount_fs.h"

#include <string>

namespace vk::cli {

// Mounts the file system read-only at `folder` and serves it until it is unmounted
// (fusermount3 -u) or the process gets SIGINT or SIGTERM. With `background` the call returns
// in the caller's process once the mount stands, and a child process serves it.
// Throws with a clear text when the mount cannot be made.
void ServeMount(TMountFs& fs, const std::string& archive, const std::string& folder, bool background);

} // namespace vk::cli
