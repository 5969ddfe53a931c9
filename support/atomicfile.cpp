/*
 * Writes a file by filling a temporary neighbour and renaming it over the target; an error once
 * the temporary exists removes it and throws with the errno of the failed step.
 */
#include "support/atomicfile.h"

#include "support/errors.h"
#include "support/fd.h"
#include "support/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
    throw Error("Cannot write \"" + path + "\": " + std::strerror(error));
}

} // namespace

bool SyncFolder(const std::string& folder) {
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

void WriteFileAtomically(const std::string& path, const std::string& data) {
    // mkostemp replaces the X's in `temp` itself, so later steps have the real name. The same
    // folder means the same file system, which rename needs.
    std::string temp = path + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd)
        Fail(path, errno);
    struct stat old {};
    // mkostemp creates with mode 0600, so the mode is set explicitly: the old file's, or 0666 less
    // the umask (0644 for 022).
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    if (::fchmod(fd.get(), mode) != 0 || !WriteAll(fd.get(), data.data(), data.size()) || ::fsync(fd.get()) != 0) {
        // Saved first because unlink may change errno.
        int error = errno;
        ::unlink(temp.c_str());
        Fail(path, error);
    }
    fd.reset();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        Fail(path, error);
    }
    SyncFolder(FolderPart(path));
}

} // namespace vk
