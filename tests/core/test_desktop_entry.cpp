/*
 * Checks how a program path is turned into the Exec value of a desktop entry and read back, and
 * how string values and groups are parsed. Writing and reading are tested against each other:
 * ExecValue builds the text, SplitExec undoes both escaping layers and ExecProgram recovers the
 * path from the words.
 */
#include "support/desktop_entry.h"
#include "support/errors.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

// Each program path with the Exec value that runs it: the quoting layer first, then the
// string layer, so a backslash becomes four and a dollar sign \\$.
TEST(DesktopEntry, ExecValueQuotesAndEscapes) {
    // In the row with the shell, the word after the script becomes $0 and the words after that
    // become "$@", so the script replaces itself with the program and hands on its files.
    const struct {
        const char *program, *exec;
    } cases[] = {
        {"/usr/bin/vorkeep", "/usr/bin/vorkeep"},
        {"/opt/vorkeep-2.0_x86.64/+bin@/vorkeep", "/opt/vorkeep-2.0_x86.64/+bin@/vorkeep"},
        {"/opt/a=b/vorkeep", R"("/opt/a=b/vorkeep")"},
        {"/opt/my apps/vorkeep", R"("/opt/my apps/vorkeep")"},
        {"/opt/say \"hi\"/vorkeep", R"("/opt/say \\"hi\\"/vorkeep")"},
        {"/opt/back\\slash/vorkeep", R"("/opt/back\\\\slash/vorkeep")"},
        {"/opt/$HOME/vorkeep", R"("/opt/\\$HOME/vorkeep")"},
        {"/opt/`id`/vorkeep", R"("/opt/\\`id\\`/vorkeep")"},
        // GLib looks for "/opt/100%%/vorkeep" before it makes %% a %: the shell gets the path instead.
        {"/opt/100%/vorkeep", R"(/bin/sh -c "exec \\"\\$0\\" \\"\\$@\\"" "/opt/100%%/vorkeep")"},
        {"/opt/tab\there/vorkeep", R"("/opt/tab\there/vorkeep")"},
        {"/opt/line\nbreak/vorkeep", R"("/opt/line\nbreak/vorkeep")"},
        {"/opt/o'neil;&|<>*?#()~/v", R"("/opt/o'neil;&|<>*?#()~/v")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecValue(c.program), c.exec) << c.program;
        // The field code is appended as a launcher entry would have it, to show that it stays a
        // word of its own after any quoting.
        const auto words = SplitExec(std::string(c.exec) + " %f");
        ASSERT_TRUE(words) << c.exec;
        EXPECT_EQ(ExecProgram(*words), c.program) << c.exec;
        EXPECT_EQ(words->back(), "%f") << c.exec;
    }
    EXPECT_EQ(ExecValue("/usr/bin/vorkeep", "%f"), "/usr/bin/vorkeep %f");
    // An empty program is written as a quoted empty word; without the quotes %f would move into
    // its place.
    EXPECT_EQ(ExecValue("", "%f"), R"("" %f)");
    EXPECT_EQ(ExecProgram({}), "");
    EXPECT_EQ(ExecProgram({"/bin/sh", "-c", "echo", "x"}), "/bin/sh"); // another program's shell line
}

// Desktop entries are UTF-8 text; no launcher reads an Exec line that is not.
TEST(DesktopEntry, ExecValueRefusesAPathThatIsNotUtf8) {
    // A lone Latin-1 byte, a byte that never occurs in UTF-8, and a two-byte sequence cut short.
    // The second path also holds a percent sign, so the refusal must cover the shell form too.
    for (const char* program : {"/opt/caf\xe9/vorkeep", "/opt/100%\xff/vorkeep", "/opt/x\xc3"}) {
        try {
            ExecValue(program, "%f");
            ADD_FAILURE() << program;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("is not valid UTF-8"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(ExecValue("/opt/Grüße/€ 100%/vorkeep"));
}

TEST(DesktopEntry, SplitExecReadsOtherWritersAndRefusesBrokenQuoting) {
    EXPECT_EQ(*SplitExec("vorkeep  --x\t%F"), (std::vector<std::string>{"vorkeep", "--x", "%F"}));
    // A doubled percent sign becomes a single one, while a field code such as %F above is kept as
    // it is.
    EXPECT_EQ(*SplitExec("run 100%%"), (std::vector<std::string>{"run", "100%"}));
    EXPECT_EQ(*SplitExec(R"("" a)"), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(*SplitExec(""), std::vector<std::string>{});
    EXPECT_FALSE(SplitExec(R"("/usr/bin/vorkeep)"));
    EXPECT_FALSE(SplitExec(R"("/usr/\\bin")")); // \b is no escape inside quotes
}

TEST(DesktopEntry, StringEscapesRoundTrip) {
    for (const std::string value : {" leading", "a\\b", "x\ny\tz\r", "plain", ""}) {
        EXPECT_EQ(UnescapeDesktopValue(EscapeDesktopValue(value)), value);
        // A raw line break would end the key's line and turn the rest of the value into another
        // line of the entry.
        EXPECT_EQ(EscapeDesktopValue(value).find('\n'), std::string::npos);
    }
    // Readers drop blanks around a value, so a leading one must be written as \s; the blank
    // between a and b can stay.
    EXPECT_EQ(EscapeDesktopValue(" a b"), "\\sa b");
}

TEST(DesktopEntry, ReadsOnlyTheNamedGroup) {
    const std::string text = "# comment\n"
                             "[Desktop Entry]\n"
                             "Name = Vorkeep \n"
                             "Hidden=true\r\n"
                             "Name=second\n"
                             "[Desktop Action x]\n"
                             "Exec=other\n";
    const auto keys = ReadDesktopGroup(text);
    // The repeated Name is not counted again, and the first one wins. Blanks around the equals
    // sign, the trailing blank and the carriage return are all dropped.
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at("Name"), "Vorkeep");
    EXPECT_EQ(keys.at("Hidden"), "true");
    EXPECT_EQ(ReadDesktopGroup(text, "Desktop Action x").at("Exec"), "other");
    // A key before any group header belongs to no group.
    EXPECT_TRUE(ReadDesktopGroup("Exec=x\n").empty());
}

} // namespace
} // namespace vk
