/*
 * Checks the on-disk form of an exclusion template and the rule for mask characters. The bytes
 * tested are a 12-byte header, with two little-endian lengths and a checksum, followed by the text
 * of masks and then folders. Most cases build a good 25-byte template with the writer, damage or
 * relabel it, and look at what the reader returns or throws. A fixture file pins the written
 * bytes, so writer and reader cannot drift together unnoticed.
 */
#include "support/exclusions.h"
#include "support/lebytes.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

std::string TemplateError(const std::string& bytes) {
    try {
        // The parsed result is dropped; what matters here is whether the read throws. A successful
        // read ends in the empty string below.
        ReadExclusionTemplate(bytes);
    } catch (const vk::TemplateError& e) {
        return e.what();
    }
    return "";
}

TEST(ExclusionTemplate, WritesTheKnownBytes) {
    const std::string fixture = ReadFile(FixturePath("templates/ObjMaskBinFolder.etl"));
    ASSERT_EQ(fixture.size(), 25u);
    EXPECT_EQ(WriteExclusionTemplate({{"*.obj"}, {"bin\\"}}), fixture);
    // With no entries the header stands alone, and both lengths and the checksum are zero.
    EXPECT_EQ(WriteExclusionTemplate({}), std::string(12, '\0'));
}

TEST(ExclusionTemplate, ReadsWhatItWrites) {
    const TExclusionTemplate cases[] = {
        {{"*.obj"}, {"bin\\"}},
        {{}, {}},
        {{"a", "", "b"}, {}},
        {{}, {"src\\old\\", "\xD0\x96\\"}},
    };
    for (const auto& c : cases) {
        const TExclusionTemplate back = ReadExclusionTemplate(WriteExclusionTemplate(c));
        EXPECT_EQ(back.Masks, c.Masks);
        EXPECT_EQ(back.Folders, c.Folders);
    }
}

TEST(ExclusionTemplate, ShortFileIsTheWrongFormat) {
    const std::string good = WriteExclusionTemplate({{"*.obj"}, {"bin\\"}});
    for (std::size_t len = 0; len < kTemplateHeaderSize; ++len)
        EXPECT_EQ(TemplateError(good.substr(0, len)), kWrongTemplateFormat) << len;
    // At 20 bytes the header is whole and 5 bytes of text are missing, so the failure moves from
    // the format check to the checksum.
    EXPECT_EQ(TemplateError(good.substr(0, 20)), kWrongTemplateCrc);
}

TEST(ExclusionTemplate, AnyChangedByteOfTextOrCrcIsCaught) {
    const std::string good = WriteExclusionTemplate({{"*.obj"}, {"bin\\"}});
    // Starts at 8 because bytes 0 to 7 are the two lengths, which the checksum does not cover.
    for (std::size_t at = 8; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x20);
        EXPECT_EQ(TemplateError(bad), kWrongTemplateCrc) << at;
    }
    EXPECT_EQ(TemplateError(good + "x"), kWrongTemplateCrc);
}

TEST(ExclusionTemplate, LengthsOnlyDivideThePayload) {
    const std::string good = WriteExclusionTemplate({{"*.obj"}, {"bin\\"}});
    const struct {
        std::uint32_t masksLength, foldersLength;
        TStringList masks, folders;
    } cases[] = {
        {13, 0, {"*.obj", "bin\\"}, {}},
        {0, 13, {}, {"*.obj", "bin\\"}},
        {0, 0, {}, {}},
        {3, 4, {"*.o"}, {"bj"}},
        {0xFFFFFFFF, 0xFFFFFFFF, {"*.obj", "bin\\"}, {}},
        {7, 0xFFFFFFF0, {"*.obj"}, {"bin\\"}},
        {100, 5, {"*.obj", "bin\\"}, {}},
    };
    // The text is 13 bytes: 7 for "*.obj" and 6 for "bin\", each with a two-byte line end. With 3
    // and 4, masks get "*.o" and folders "bj" plus its line end. A length beyond the text is cut
    // to what is left, so 100 and 5 give masks all 13 bytes and folders none.
    for (const auto& c : cases) {
        std::string bytes = good;
        StoreLe32(bytes.data(), c.masksLength);
        StoreLe32(bytes.data() + 4, c.foldersLength);
        const TExclusionTemplate t = ReadExclusionTemplate(bytes);
        EXPECT_EQ(t.Masks, c.masks) << c.masksLength << "/" << c.foldersLength;
        EXPECT_EQ(t.Folders, c.folders) << c.masksLength << "/" << c.foldersLength;
    }
}

TEST(ExclusionTemplate, SavesAndLoadsFiles) {
    TempDir dir;
    const std::string path = dir / "set.etl";
    // These 28 bytes exceed the 25 that are saved, so a save that did not shorten the file would
    // leave a tail.
    dir.Write("set.etl", "old contents that are longer");
    SaveExclusionTemplate(path, {{"*.obj"}, {"bin\\"}});
    EXPECT_EQ(ReadFile(path), ReadFile(FixturePath("templates/ObjMaskBinFolder.etl")));
    EXPECT_EQ(LoadExclusionTemplate(path).Folders, TStringList{"bin\\"});
    EXPECT_THROW(LoadExclusionTemplate(dir / "none.etl"), Error);
    EXPECT_THROW(LoadExclusionTemplate(dir.Path()), Error);
    EXPECT_THROW(SaveExclusionTemplate(dir / "no/set.etl", {}), Error);
    dir.Write("short.etl", "12345");
    EXPECT_THROW(LoadExclusionTemplate(dir / "short.etl"), vk::TemplateError);
}

TEST(MaskText, AcceptsOnlyTheAllowedCharacters) {
    for (const std::string ok : {"Thumbs.db", "old~$?.tmp", "*.obj", "", "a!b%c(d)e+f-g=h_i|j~k", "ZZ09az"})
        EXPECT_TRUE(IsValidMaskText(ok)) << ok;
    // The NUL case is built by count, since a "\0" literal would convert to an empty string, which
    // is valid mask text.
    for (const std::string& bad : std::vector<std::string>{
             "a b", "a/b", "a\\b", "c:x", "[ab]", "a\"b", "#", "&",    "'",  ",",        ";",
             "<",   ">",   "{",    "}",   "@",    "^",    "`", "\x7F", "\t", "\xC3\xA9", std::string(1, '\0')})
        EXPECT_FALSE(IsValidMaskText(bad)) << bad;
}

} // namespace
} // namespace vk
