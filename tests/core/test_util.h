#pragma once

// Helpers shared by the core tests: a temporary folder removed afterwards, file writing and
// reading, fixture paths.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace vk {

// Bytes zlib cannot shrink, the same for the same seed.
inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorkeep-test-XXXXXX").string();
        FPath = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Make read-only leftovers removable.
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder with a trailing '/'.
    std::string Path() const { return FPath + "/"; }
    std::string operator/(const std::string& rel) const { return FPath + "/" + rel; }

    // Writes a file below the folder, creating its parents; returns its path.
    std::string Write(const std::string& rel, const std::string& data) const {
        std::filesystem::path p = std::filesystem::path(FPath) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
        return p.string();
    }

private:
    std::string FPath;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string FixturePath(const std::string& name) {
    return std::string(VORKEEP_TEST_DATA_DIR) + "/" + name;
}

// Sets the umask for one test, so that default modes are known.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : FOld(::umask(mask)) {}
    ~UmaskScope() { ::umask(FOld); }

private:
    mode_t FOld;
};

} // namespace vk
