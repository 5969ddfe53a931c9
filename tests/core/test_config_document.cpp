/*
 * Reads and writes the project list configuration as XML text and compares the resulting trees,
 * options and errors. Wrap puts list entries and an options tag into the fixed frame, Read parses
 * bytes into a new document, and ExpectSameTree compares two trees node by node. Tests of a load
 * that fails pass their own document to ReadConfigDocument, because it fills the document as it
 * goes: what was read before the error stays, and options not reached keep their values. Saving
 * and loading are tested with real files in a temporary folder.
 */
#include "support/config_document.h"
#include "support/xml.h"
#include "test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vk {
namespace {

using TKind = TConfigNode::TKind;

// Same shape, names, paths and marks.
void ExpectSameTree(const std::vector<TConfigNode>& a, const std::vector<TConfigNode>& b) {
    // A failed ASSERT leaves only this call, which keeps the index below within both lists; the
    // caller goes on with the next node.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Kind, b[i].Kind);
        EXPECT_EQ(a[i].Name, b[i].Name);
        EXPECT_EQ(a[i].FileName, b[i].FileName);
        EXPECT_EQ(a[i].Selected, b[i].Selected);
        EXPECT_EQ(a[i].Expanded, b[i].Expanded);
        EXPECT_FALSE(b[i].SelectedError.has_value());
        ExpectSameTree(a[i].Children, b[i].Children);
    }
}

TConfigDocument Read(const std::string& bytes) {
    TConfigDocument doc;
    ReadConfigDocument(bytes, doc);
    return doc;
}

std::string Wrap(const std::string& list, const std::string& options = "") {
    // The options tag stands after the list and before the root's end tag, so an error in the list
    // is met first.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<VorkeepConfig>\r\n\t<ProjectList>\r\n" + list +
           "\t</ProjectList>\r\n" + options + "</VorkeepConfig>\r\n";
}

TEST(ConfigDocument, WritesTheExactLayout) {
    TConfigDocument doc;
    // Group takes the expanded mark before the selected one, while the tag has Selected first:
    // true, false gives Selected 0 and Expanded -1. List marks are written as -1 and 0, options as
    // True and False.
    doc.Roots.push_back(TConfigNode::Group("Work", true, false, {TConfigNode::Project("/home/me/x.pbf", true)}));
    doc.Roots.push_back(TConfigNode::Group("Empty", false, false));
    doc.Roots.push_back(TConfigNode::Project("/home/me/y.pbf", false));
    doc.Options = {true, false, "QUJD"};
    EXPECT_EQ(WriteConfigDocument(doc),
              Wrap("\t\t<ProjectGroup Selected=\"0\" Expanded=\"-1\" Name=\"Work\">\r\n"
                   "\t\t\t<ProjectFile Selected=\"-1\">/home/me/x.pbf</ProjectFile>\r\n"
                   "\t\t</ProjectGroup>\r\n"
                   "\t\t<ProjectGroup Selected=\"0\" Expanded=\"0\" Name=\"Empty\">\r\n"
                   "\t\t</ProjectGroup>\r\n"
                   "\t\t<ProjectFile Selected=\"0\">/home/me/y.pbf</ProjectFile>\r\n",
                   "\t<Options Minimize=\"True\" ShowInfoPanel=\"False\" ActionManagerInfo=\"QUJD\" />\r\n"));
}

TEST(ConfigDocument, NestedTreeSurvivesSaveAndLoad) {
    TConfigDocument doc;
    // Names and paths hold what could upset the text form: ampersands, quotes, angle brackets, an
    // empty name, and the tag names ProjectFile and ProjectGroup inside paths.
    doc.Roots.push_back(TConfigNode::Group("R&D \"<new>\"", true, false,
                                           {TConfigNode::Project("/home/me/ProjectFile/app.pbf", false),
                                            TConfigNode::Group("Inner", false, true,
                                                               {TConfigNode::Project("/tmp/a&b <c> \"d\".pbf", false),
                                                                TConfigNode::Group("", true, false)})}));
    doc.Roots.push_back(TConfigNode::Project("/home/me/ProjectGroup/z.pbf", false));
    doc.Options = {true, true, "AAEC/+=="};
    TempDir dir;
    SaveConfigFile(dir / kConfigFileName, doc);
    TConfigDocument back;
    ASSERT_TRUE(LoadConfigFile(dir / kConfigFileName, back));
    ExpectSameTree(doc.Roots, back.Roots);
    EXPECT_TRUE(back.OptionsSeen);
    EXPECT_TRUE(back.Options.Minimize);
    EXPECT_TRUE(back.Options.ShowInfoPanel);
    EXPECT_EQ(back.Options.ActionManagerInfo, "AAEC/+==");
}

TEST(ConfigDocument, FilesWrittenBeforeReadTheSame) {
    const TConfigDocument doc = Read(ReadFile(FixturePath("config/WrittenBeforeEscaping.config")));
    ExpectSameTree(doc.Roots, {TConfigNode::Group("R&D \"old\"", true, false,
                                                  {TConfigNode::Project("C:\\Work\\Tom&Jerry.pbf", true)}),
                               TConfigNode::Project("C:\\y.pbf", false)});
    EXPECT_FALSE(doc.Options.Minimize);
    EXPECT_TRUE(doc.Options.ShowInfoPanel);
    EXPECT_EQ(doc.Options.ActionManagerInfo, "QUJD");
}

TEST(ConfigDocument, BooleanRule) {
    // A number is true unless its value is zero, so 0e5 is false and +.5 is true; the words true
    // and false count in any case. Spaces may surround a number but not precede a word, and a lone
    // point, an exponent without digits before it or a hexadecimal form is refused.
    const struct {
        std::string text;
        bool value;
    } good[] = {{"-1", true},   {"0", false},   {"1", true},    {"2.5", true},    {"0.0", false},
                {"-0", false},  {" 0 ", false}, {"1e3", true},  {"0e5", false},   {"+.5", true},
                {"True", true}, {"TRUE", true}, {"true", true}, {"False", false}, {"fAlSe", false}};
    for (const auto& c : good)
        EXPECT_EQ(ParseConfigBoolean(c.text), c.value) << c.text;
    for (const std::string bad : {"", "yes", "no", "1x", "e5", ".", "- 1", " True", "Truee", "0x1"}) {
        try {
            ParseConfigBoolean(bad);
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' is not a valid boolean value");
        }
    }
}

TEST(ConfigDocument, OptionsTakeEitherBooleanForm) {
    const TConfigDocument doc =
        Read(Wrap("", "\t<Options Minimize=\"TRUE\" ShowInfoPanel=\"1\" ActionManagerInfo=\"\" />\r\n"));
    EXPECT_TRUE(doc.OptionsSeen);
    EXPECT_TRUE(doc.Options.Minimize);
    EXPECT_TRUE(doc.Options.ShowInfoPanel);
}

TEST(ConfigDocument, MissingOptionsKeepThePresetValues) {
    TConfigDocument doc;
    doc.Options = {true, true, "keep"};
    ReadConfigDocument(Wrap("\t\t<ProjectFile Selected=\"0\">/a.pbf</ProjectFile>\r\n"), doc);
    EXPECT_FALSE(doc.OptionsSeen);
    EXPECT_TRUE(doc.Options.Minimize);
    EXPECT_EQ(doc.Options.ActionManagerInfo, "keep");
    EXPECT_EQ(doc.Roots.size(), 1u);
}

TEST(ConfigDocument, BadOptionStopsTheLoadKeepingWhatWasRead) {
    TConfigDocument doc;
    // The attributes are applied one by one: Minimize goes from false to true, ShowInfoPanel fails
    // on "yes" and keeps its preset, and ActionManagerInfo after it is not reached.
    doc.Options = {false, true, "keep"};
    try {
        ReadConfigDocument(Wrap("\t\t<ProjectFile Selected=\"0\">/a.pbf</ProjectFile>\r\n",
                                "\t<Options Minimize=\"1\" ShowInfoPanel=\"yes\" ActionManagerInfo=\"X\" />\r\n"),
                           doc);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
    }
    EXPECT_EQ(doc.Roots.size(), 1u);
    EXPECT_TRUE(doc.Options.Minimize);
    EXPECT_TRUE(doc.Options.ShowInfoPanel);
    EXPECT_EQ(doc.Options.ActionManagerInfo, "keep");
}

TEST(ConfigDocument, BadGroupMarkStopsAfterAddingTheGroup) {
    TConfigDocument doc;
    EXPECT_THROW(ReadConfigDocument(Wrap("\t\t<ProjectFile Selected=\"0\">/a.pbf</ProjectFile>\r\n"
                                         "\t\t<ProjectGroup Selected=\"0\" Expanded=\"maybe\" Name=\"G\">\r\n"
                                         "\t\t\t<ProjectFile Selected=\"0\">/b.pbf</ProjectFile>\r\n"
                                         "\t\t</ProjectGroup>\r\n"
                                         "\t\t<ProjectFile Selected=\"0\">/c.pbf</ProjectFile>\r\n",
                                         "\t<Options Minimize=\"True\" ShowInfoPanel=\"True\" />\r\n"),
                                    doc),
                 Error);
    // G stays with its name although its Expanded mark fails; its child, the project after it and
    // the options all come after the error and are not read.
    ASSERT_EQ(doc.Roots.size(), 2u);
    EXPECT_EQ(doc.Roots[1].Name, "G");
    EXPECT_TRUE(doc.Roots[1].Children.empty());
    EXPECT_FALSE(doc.Options.Minimize);
}

TEST(ConfigDocument, BadProjectMarkIsRaisedOnlyWhenAsked) {
    // Read must not throw here: a bad or missing Selected of a project stays with its entry until
    // SelectedMark is called, unlike the group's Expanded mark above, which stops the load.
    const TConfigDocument doc = Read(Wrap("\t\t<ProjectFile Selected=\"on\">/a.pbf</ProjectFile>\r\n"
                                          "\t\t<ProjectFile>/b.pbf</ProjectFile>\r\n"
                                          "\t\t<ProjectFile Selected=\"-1\">/c.pbf</ProjectFile>\r\n"));
    ASSERT_EQ(doc.Roots.size(), 3u);
    EXPECT_EQ(doc.Roots[0].FileName, "/a.pbf");
    try {
        doc.Roots[0].SelectedMark();
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'on' is not a valid boolean value");
    }
    EXPECT_THROW(doc.Roots[1].SelectedMark(), Error);
    EXPECT_TRUE(doc.Roots[2].SelectedMark());
}

// Only "/ProjectList" and "/ProjectGroup" end a level; the root's end tag inside a list does not.
TEST(ConfigDocument, UnknownTagsAndStrayEndTagsAreSkipped) {
    const TConfigDocument doc = Read("<?xml version=\"1.0\" ?><Other a=\"1\"><VorkeepConfig><Unknown/>"
                                     "<ProjectList><Note>x</Note>"
                                     "<ProjectGroup Selected=\"0\" Expanded=\"0\" Name=\"G\"><ProjectList>"
                                     "<ProjectFile Selected=\"0\">/a.pbf</ProjectFile></ProjectGroup>"
                                     "</ProjectList><ProjectList><ProjectFile Selected=\"0\">/b.pbf</ProjectFile>"
                                     "</VorkeepConfig><ProjectList><ProjectFile Selected=\"0\">/c.pbf</ProjectFile>");
    // G takes /a.pbf, because the ProjectList start inside it is skipped. The second list adds
    // /b.pbf to the same roots, and /c.pbf follows it there, since neither the root's end tag nor
    // the next ProjectList start changes the level. The end of the text closes what is still open.
    ASSERT_EQ(doc.Roots.size(), 3u);
    ASSERT_EQ(doc.Roots[0].Children.size(), 1u);
    EXPECT_EQ(doc.Roots[0].Children[0].FileName, "/a.pbf");
    EXPECT_EQ(doc.Roots[1].FileName, "/b.pbf");
    EXPECT_EQ(doc.Roots[2].FileName, "/c.pbf");
}

TEST(ConfigDocument, TruncatedFileKeepsTheEntriesBeforeTheCut) {
    TConfigDocument full;
    for (int i = 0; i < 3; ++i)
        full.Roots.push_back(TConfigNode::Group("G" + std::to_string(i), true, false,
                                                {TConfigNode::Project("/p" + std::to_string(i) + ".pbf", false)}));
    const std::string bytes = WriteConfigDocument(full);
    // The cut falls just before the third project's tag: G2 is already open and stays, empty,
    // while the options after the list are lost.
    const TConfigDocument doc = Read(bytes.substr(0, bytes.find("<ProjectFile Selected=\"0\">/p2")));
    ASSERT_EQ(doc.Roots.size(), 3u);
    EXPECT_EQ(doc.Roots[1].Children.size(), 1u);
    EXPECT_TRUE(doc.Roots[2].Children.empty());
    EXPECT_FALSE(doc.OptionsSeen);
    // Cut inside a path: the entry has no path, which attaches nothing.
    const TConfigDocument inText = Read(bytes.substr(0, bytes.find("2.pbf")));
    ASSERT_EQ(inText.Roots.at(2).Children.size(), 1u);
    EXPECT_EQ(inText.Roots[2].Children[0].FileName, "");
    // Each prefix, from no bytes to the whole text, must load without an exception, which would
    // fail the test.
    for (std::size_t len = 0; len <= bytes.size(); ++len)
        Read(bytes.substr(0, len));
}

TEST(ConfigDocument, TooDeepNestingStops) {
    std::string list;
    // Opens one group more than the limit and closes none.
    for (int i = 0; i <= kMaxConfigGroupDepth; ++i)
        list += "<ProjectGroup Selected=\"0\" Expanded=\"0\" Name=\"g\">";
    TConfigDocument doc;
    EXPECT_THROW(ReadConfigDocument(Wrap(list), doc), Error);
    int depth = 0;
    // Counts the steps from the first group to the deepest, one less than the groups kept: with a
    // limit of 3, four tags come in, three groups stay and depth is 2.
    for (const TConfigNode* n = &doc.Roots.at(0); !n->Children.empty(); n = &n->Children[0])
        ++depth;
    EXPECT_EQ(depth, kMaxConfigGroupDepth - 1);
}

TEST(ConfigDocument, LoadConfigFileTellsMissingFromUnreadable) {
    TempDir dir;
    TConfigDocument doc;
    // A missing file is an answer, false, and not an error; the folder below exists but cannot be
    // read as a file, so it throws.
    EXPECT_FALSE(LoadConfigFile(dir / kConfigFileName, doc));
    ::mkdir((dir / "folder.config").c_str(), 0700);
    EXPECT_THROW(LoadConfigFile(dir / "folder.config", doc), XmlFileReadError);
    // Saving does not create missing folders; it throws.
    EXPECT_THROW(SaveConfigFile(dir / "no/such/folder.config", doc), Error);
}

} // namespace
} // namespace vk
