/*
 * Pins where a restore puts each stored name relative to its target folder. Names are turned into
 * a file list, TRestorePlaces is built from the whole list, and each file is then asked for its
 * place, whether it has that place to itself and why it was refused. The whole list is needed up
 * front because a file's result can depend on the names of the others.
 */
#include "archive/restore_places.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Only Name is set; the other fields keep their defaults.
std::vector<TEffectiveFile> Files(const std::vector<std::string>& names) {
    std::vector<TEffectiveFile> files(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        files[i].Name = names[i];
    return files;
}

// Where a file goes, as "folder/.../name", or "refused".
std::string PlaceText(const TRestorePlaces& places, std::size_t file) {
    const TRestorePlaces::TPlace& place = places.Of(file);
    // A refused file has a negative folder index, so this test must come before the folder is
    // looked up.
    if (place.Folder < 0)
        return "refused";
    // For a file at the top of the target the folder has no parts, and the text is the bare name.
    std::string text;
    for (const std::string& part : places.Folder(place.Folder))
        text += part + "/";
    return text + std::string(place.Name);
}

// Names, Places and Own run in parallel: entry i of each describes the same file. A new name needs
// an entry in both other lists, or the loop below reads past their end.
struct PlacesCase {
    const char* What;
    std::vector<std::string> Names;
    bool KeepPaths;
    std::vector<std::string> Places;
    std::vector<bool> Own;
};

// A place is a file's own only if no other file lands there, and a refused file owns none. With
// paths src\a.pas and src/a.pas collide; without them x\n.txt and y\n.txt do. Dropping paths also
// lifts refusals caused by folder parts, such as one of 256 bytes.
TEST(RestorePlaces, FilesGetTheirFolderAndOnlyUnsharedPlacesAreTheirOwn) {
    const PlacesCase cases[] = {
        {"both separators lead to one folder",
         {"src\\a.pas", "src/b.pas", "src\\sub\\c.pas", "top.txt"},
         true,
         {"src/a.pas", "src/b.pas", "src/sub/c.pas", "top.txt"},
         {true, true, true, true}},
        {"two stored names, one place",
         {"src\\a.pas", "b.txt", "src/a.pas"},
         true,
         {"src/a.pas", "b.txt", "src/a.pas"},
         {false, true, false}},
        {"without paths, same names meet in the target",
         {"x\\n.txt", "y\\n.txt", "z\\m.txt"},
         false,
         {"n.txt", "n.txt", "m.txt"},
         {false, false, true}},
        {"a refused name has no place and takes none",
         {"..\\a", "a", "c:\\b", "x\\\\y"},
         true,
         {"refused", "a", "refused", "refused"},
         {false, true, false, false}},
        {"a file where the run makes a folder is refused, the others keep their places",
         {"a\\b\\c.txt", "other.txt", "a\\b"},
         true,
         {"a/b/c.txt", "other.txt", "refused"},
         {true, true, false}},
        {"a part longer than a Linux name",
         {"a\\" + std::string(256, 'n'), std::string(255, 'n'), std::string(256, 'm') + "\\x"},
         true,
         {"refused", std::string(255, 'n'), "refused"},
         {false, true, false}},
        {"without paths, only the file's own part must fit", {std::string(256, 'm') + "\\x"}, false, {"x"}, {true}},
        {"without paths, no folder is made", {"a\\b\\c.txt", "a"}, false, {"c.txt", "a"}, {true, true}},
    };
    for (const PlacesCase& c : cases) {
        const std::vector<TEffectiveFile> files = Files(c.Names);
        const TRestorePlaces places(files, c.KeepPaths);
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(PlaceText(places, i), c.Places[i]) << c.What << ": " << c.Names[i];
            EXPECT_EQ(places.OwnPlace(i), c.Own[i]) << c.What << ": " << c.Names[i];
        }
    }
}

// Why each refused file is refused; the check of an archive reports the same reasons.
TEST(RestorePlaces, RefusalsSayWhy) {
    // Both d and d\e are folders on the way to d\e\f, so both are refused, although one is listed
    // before it and the other after it: list order does not matter. The long part has 256 bytes,
    // one over the limit.
    const std::vector<TEffectiveFile> files =
        Files({"..\\a", "/abs", "d", "d\\e\\f", "d\\e", "x\\" + std::string(256, 'n'), "ok"});
    const TRestorePlaces places(files, true);
    const std::vector<TRefusal> expected = {TRefusal::LeavesTarget, TRefusal::LeavesTarget,   TRefusal::FolderOfOthers,
                                            TRefusal::None,         TRefusal::FolderOfOthers, TRefusal::LongPart,
                                            TRefusal::None};
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(places.Refusal(i), expected[i]) << files[i].Name;
    EXPECT_EQ(RefusalText(TRefusal::LongPart), "a part of the name is longer than 255 bytes.");
    EXPECT_EQ(RefusalText(TRefusal::None), "");
}

} // namespace
} // namespace vk
