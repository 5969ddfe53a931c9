// Compares two text files as the file history viewer does and prints the merged lines with
// their marks ("  " common, "- " first only, "+ " second only), for timing beside diff.
//
//   vorkeep_compare_bench FILE1 FILE2 [--stats]

#include "support/linecompare.h"
#include "support/listtext.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Binary mode keeps the bytes as they are. An empty file makes the stream insertion set a fail
// state on `out`, but str() still returns the empty text.
std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE1 FILE2 [--stats]\n", argv[0]);
        return 2;
    }
    // The option counts only as the third argument, after both files.
    const bool stats = argc > 3 && std::strcmp(argv[3], "--stats") == 0;
    try {
        const vk::TStringList lines1 = vk::SplitListText(ReadAll(argv[1]));
        const vk::TStringList lines2 = vk::SplitListText(ReadAll(argv[2]));
        // The clock covers hashing, block search, sorting and merging; reading and splitting the
        // files come before it, printing after it.
        const auto start = std::chrono::steady_clock::now();
        std::vector<vk::TMatchBlock> blocks = vk::FindBlocks(vk::LineHashes(lines1), vk::LineHashes(lines2));
        vk::SortBlocks(blocks);
        const std::vector<vk::TMergedLine> merged =
            vk::MergeLines(static_cast<int>(lines1.size()), static_cast<int>(lines2.size()), blocks);
        const auto end = std::chrono::steady_clock::now();
        // The figures go to stderr, so stdout carries nothing but the merged lines.
        if (stats) {
            std::size_t common = 0;
            for (const vk::TMergedLine& m : merged)
                common += m.Mark == vk::TLineMark::Common;
            std::fprintf(stderr, "%zu + %zu lines, %zu blocks, %zu merged, %zu common, %.1f ms to compare\n",
                         lines1.size(), lines2.size(), blocks.size(), merged.size(), common,
                         std::chrono::duration<double, std::milli>(end - start).count());
        }
        // Indexed by the numeric value of TLineMark, so the order here must match that enum.
        static const char* const kPrefix[] = {"  ", "- ", "+ "};
        std::string out;
        for (const vk::TMergedLine& m : merged) {
            out += kPrefix[static_cast<int>(m.Mark)];
            // Index counts in the second file for SecondOnly lines and in the first for the
            // others, so a common line is printed from the first file.
            out += (m.Mark == vk::TLineMark::SecondOnly ? lines2 : lines1)[static_cast<std::size_t>(m.Index)];
            out += '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Differing files also end with 0, unlike diff; 1 means an exception, 2 too few arguments.
    return 0;
}
