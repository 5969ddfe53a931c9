/*
 * Compares the JSON writer's output with exact text, first for single quoted strings and then for
 * whole documents. The writer is driven by chained calls: Key must be followed by a value or a
 * container, while Member writes both at once. Text is read once the outermost container has been
 * closed.
 */
#include "support/json_writer.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(JsonWriter, Escaping) {
    // The string with a zero byte needs its length, 3 + 1 + 4 + 3 = 11, or it would end at "nul".
    // Each byte that isn't part of valid UTF-8 becomes its own U+FFFD, so the three-byte surrogate
    // gives three. The literal "a\xff" is split before "b" because b would be read as another hex
    // digit.
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
        {std::string("nul\0bell\x07\x1f\x7f", 11), "\"nul\\u0000bell\\u0007\\u001f\\u007f\""},
        {"\b\f", "\"\\b\\f\""},
        {"/ stays", "\"/ stays\""},
        {"ä ж € 😀", "\"ä ж € 😀\""},
        // Not UTF-8: a lone byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF.
        {"a\xff"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xe2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;
}

TEST(JsonWriter, NestingAndIndentation) {
    TJsonWriter json;
    // 4294967296 is 2^32, so it shows that numbers are not cut to 32 bits. An empty array stays on
    // one line, while a filled one puts each element on its own line, two spaces deeper.
    json.BeginObject()
        .Member("name", "Demo")
        .Member("points", 2)
        .Member("big", std::int64_t{4294967296})
        .Member("hash", true)
        .Key("none")
        .Null()
        .Key("empty")
        .BeginArray()
        .EndArray()
        .Key("list")
        .BeginArray()
        .BeginObject()
        .Member("a", -1)
        .EndObject()
        .String("x")
        .EndArray()
        .EndObject();
    EXPECT_EQ(json.Text(), "{\n"
                           "  \"name\": \"Demo\",\n"
                           "  \"points\": 2,\n"
                           "  \"big\": 4294967296,\n"
                           "  \"hash\": true,\n"
                           "  \"none\": null,\n"
                           "  \"empty\": [],\n"
                           "  \"list\": [\n"
                           "    {\n"
                           "      \"a\": -1\n"
                           "    },\n"
                           "    \"x\"\n"
                           "  ]\n"
                           "}\n");
}

TEST(JsonWriter, TopLevelArrayAndKeysEscaped) {
    TJsonWriter json;
    // Keys go through the same escaping as values.
    json.BeginArray().BeginObject().Member("k\"ey", "v").EndObject().EndArray();
    EXPECT_EQ(json.Text(), "[\n  {\n    \"k\\\"ey\": \"v\"\n  }\n]\n");
    TJsonWriter empty;
    empty.BeginArray().EndArray();
    EXPECT_EQ(empty.Text(), "[]\n");
}

} // namespace
} // namespace vk
