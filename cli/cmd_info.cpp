/*
 * Prints an archive's properties, sizes and counts, either as JSON or as a two-column text. The
 * archive is opened for reading only.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "support/daycount.h"
#include "support/size_text.h"

#include <cstdio>

namespace vk::cli {

namespace {

// Pads the caption to 18 columns like the lines of RunInfo; the longest, "Excluded folders:", has
// 17 characters, so one blank remains. With shownNames the entries go through ListedName,
// otherwise they are printed as stored, as masks are.
void PrintList(const char* caption, const TStringList& list, bool shownNames) {
    std::printf("%-18s", caption);
    if (list.empty())
        std::printf("(none)");
    for (std::size_t i = 0; i < list.size(); ++i)
        std::printf("%s%s", i ? ", " : "", (shownNames ? ListedName(list[i]) : list[i]).c_str());
    std::printf("\n");
}

} // namespace

int RunInfo(const TArgs& args) {
    auto pbf = OpenArchive(args.Positional()[0], TAccess::Read);
    if (args.Flag("--json")) {
        PrintJson(InfoJson(*pbf));
        return 0;
    }
    int open = 0;
    // An item is open while its DonePoint is negative; 0 is a valid restore point index and so
    // counts as done.
    for (const TToDoItem& item : pbf->ToDoItems())
        open += item.DonePoint < 0 ? 1 : 0;
    std::printf("%-18s%s\n", "Name:", pbf->ProjectName().c_str());
    std::printf("%-18s%s\n", "Folder:", pbf->ProjectFolder().c_str());
    std::printf("%-18s%s\n", "Description:", pbf->Properties().Description.c_str());
    std::printf("%-18s%s\n", "Compare method:", pbf->HasFlag(pfCompareByHash) ? "hash (MD5)" : "date and size");
    std::printf("%-18s%s\n", "Compression:", pbf->Compression() == kCompressionZlib ? "zlib" : "none");
    PrintList("Excluded masks:", pbf->Properties().ExcludeMasks, false);
    PrintList("Excluded folders:", pbf->Properties().ExcludeFolders, true);
    std::printf("%-18s%s kb\n", "File size:", FormatKb(pbf->ArchiveSize()).c_str());
    std::printf("%-18s%s kb\n", "Data size:", FormatKb(pbf->DataSize()).c_str());
    std::printf("%-18s%d\n", "Restore points:", pbf->PointCount());
    std::printf("%-18s%zu (%d open)\n", "ToDo items:", pbf->ToDoItems().size(), open);
    return 0;
}

} // namespace vk::cli
