/*
 * Decides whether two paths mean one file, by device and inode first, and by their cleaned text
 * when either path is empty or stat fails.
 */
#include "support/file_identity.h"

#include <filesystem>
#include <sys/stat.h>

namespace vk {

std::string CleanAbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    std::string clean = absolute.lexically_normal().string();
    // Normalizing "/a/b/" keeps the last slash, so it is cut here; a lone "/" stays.
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return clean;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    if (!a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return CleanAbsolutePath(a) == CleanAbsolutePath(b);
}

} // namespace vk
