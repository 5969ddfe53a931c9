// Reads mounted files against restored copies in ways a shell cannot: at random offsets
// through one open descriptor (so reads go backwards), and with every file of a folder open at
// once, read in turns.
//   random_reads FILE COPY COUNT SEED
//   random_reads --all-open FOLDER COPY_FOLDER
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A plain value without a closing destructor, so copies held in a vector share the same
// descriptor.
struct File {
    std::string Path;
    int Fd = -1;
    long long Size = 0;
};

// Exits with 2 when a file cannot be opened or examined, which keeps such trouble apart from 1,
// the result for differing bytes.
File OpenOrDie(const std::string& path) {
    File file{path, ::open(path.c_str(), O_RDONLY), 0};
    struct stat st {};
    if (file.Fd < 0 || ::fstat(file.Fd, &st) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    file.Size = st.st_size;
    return file;
}

// Reads up to `size` bytes at `offset`, repeating pread because one call may return less than
// asked. The descriptor's own position is neither used nor moved.
std::string ReadAt(const File& file, long long offset, std::size_t size) {
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(file.Fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            std::perror(file.Path.c_str());
            std::exit(2);
        }
        // The end of the file: the result is cut to what was read, so a comparison also notices
        // when one side ends earlier.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

int RandomReads(const std::string& path, const std::string& copyPath, int count, unsigned seed) {
    const File file = OpenOrDie(path);
    const File copy = OpenOrDie(copyPath);
    if (file.Size != copy.Size) {
        std::fprintf(stderr, "%s: size %lld, the copy's %lld\n", path.c_str(), file.Size, copy.Size);
        return 1;
    }
    // The same seed gives the same offsets and sizes, so a failing run can be repeated.
    std::mt19937 random(seed);
    for (int i = 0; i < count; ++i) {
        // An empty file has no valid offset and a modulo by zero must not happen, so it is read at
        // 0, where both sides give nothing.
        const long long at =
            file.Size ? static_cast<long long>(random() % static_cast<unsigned long long>(file.Size)) : 0;
        // From 1 byte to 512 KiB. Reads near the end run past it on purpose, and both sides must
        // then come back equally short.
        const std::size_t size = 1 + random() % (512 << 10);
        if (ReadAt(file, at, size) != ReadAt(copy, at, size)) {
            std::fprintf(stderr, "%s: bytes differ at %lld (+%zu)\n", path.c_str(), at, size);
            return 1;
        }
    }
    std::printf("%d random reads of %s match\n", count, path.c_str());
    return 0;
}

// Opens every regular file and its copy before the first read, then compares one piece of each
// file per round.
int AllOpen(const std::string& folder, const std::string& copyFolder) {
    std::vector<File> files;
    std::vector<File> copies;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        files.push_back(OpenOrDie(entry.path().string()));
        copies.push_back(OpenOrDie(copyFolder + "/" + std::filesystem::relative(entry.path(), folder).string()));
    }
    constexpr std::size_t kPiece = 64 << 10;
    for (long long at = 0;; at += kPiece) {
        bool more = false;
        for (std::size_t k = 0; k < files.size(); ++k) {
            // A file is left out only when both sides are at their end, so a longer copy still
            // shows up as a difference. With two files of 100000 bytes, the rounds at 0 and 65536
            // read them, and the one at 131072 does not.
            if (at >= files[k].Size && at >= copies[k].Size)
                continue;
            more = true;
            if (ReadAt(files[k], at, kPiece) != ReadAt(copies[k], at, kPiece)) {
                std::fprintf(stderr, "%s: bytes differ at %lld\n", files[k].Path.c_str(), at);
                return 1;
            }
        }
        if (!more)
            break;
    }
    std::printf("%zu files open at once match\n", files.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--all-open")
        return AllOpen(argv[2], argv[3]);
    if (argc == 5)
        return RandomReads(argv[1], argv[2], std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])));
    std::fprintf(stderr, "usage: random_reads FILE COPY COUNT SEED | --all-open FOLDER COPY_FOLDER\n");
    return 2;
}
