// Writes the MIME package and the menu entry that an installation puts in place, from the same
// code as the per-user registration: desktop_files OUTDIR PROGRAM DESKTOP-ID
#include "support/atomicfile.h"
#include "support/desktop_integration.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTDIR PROGRAM DESKTOP-ID\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        vk::WriteFileAtomically(folder + "/vorkeep.xml", vk::MimePackageText("pbf"));
        vk::WriteFileAtomically(folder + "/" + argv[3], vk::MenuEntryText("pbf", argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
