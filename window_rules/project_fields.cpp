/*
 * Validates the typed project fields, stopping at the first problem, and turns a typed folder into
 * its stored form; the file system is queried but not changed.
 */
#include "window_rules/project_fields.h"

#include <filesystem>
#include <sys/stat.h>

namespace vk {

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts; a failed stat gives false.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProjectFieldsProblem(const std::string& name, const std::string& folder, const std::string& file) {
    if (name.empty())
        return kProjectNameRequired;
    if (!DirectoryExists(folder))
        return kInvalidProjectFolder;
    if (file.empty())
        return kArchiveNameRequired;
    return {};
}

std::string ProjectFolderPath(const std::string& typed) {
    std::string path = typed;
    if (!path.empty() && path.front() != '/') {
        std::error_code error;
        // The error_code overload reports failure without throwing, and the typed path is then
        // kept. In /home/u, "src" ends up as "/home/u/src/".
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error)
            path = absolute.string();
    }
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace vk
