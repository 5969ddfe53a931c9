/*
 * Turns the configuration tree and options into XML and back. Saving recurses through the groups
 * and passes the finished text to an atomic file write. Loading pulls one tag at a time from a
 * single reader: ReadDocument hands the list to LoadTreeGroup, which calls LoadGroup for a nested
 * group, which calls LoadTreeGroup again for its children. The target document is filled as tags
 * arrive, so an exception leaves the part read so far. A bad project mark is kept in its node
 * instead, and thrown when SelectedMark is called.
 */
#include "support/config_document.h"

#include "support/ascii.h"
#include "support/atomicfile.h"
#include "support/xml.h"

#include <cerrno>
#include <sys/stat.h>

namespace vk {

namespace {

// The readers put "/" before these names to recognise closing tags, so writing and reading share
// one spelling.
constexpr const char* kRoot = "VorkeepConfig";
constexpr const char* kList = "ProjectList";
constexpr const char* kGroup = "ProjectGroup";
constexpr const char* kProject = "ProjectFile";
constexpr const char* kOptions = "Options";

// ---- writing ----

void SaveTreeNode(TXmlWriter& writer, const TConfigNode& node) {
    // Attributes are handed to the writer before the element that carries them, here and for the
    // options.
    writer.AddAttribute("Selected", TreeBoolText(node.Selected));
    if (node.Kind == TConfigNode::TKind::Project) {
        writer.TextElement(kProject, node.FileName);
        return;
    }
    writer.AddAttribute("Expanded", TreeBoolText(node.Expanded));
    writer.AddAttribute("Name", node.Name);
    writer.OpenElement(kGroup);
    for (const TConfigNode& child : node.Children)
        SaveTreeNode(writer, child);
    writer.CloseElement(kGroup);
}

// ---- reading ----

// True when `text` is a decimal number (blanks around it, sign, fraction, exponent allowed);
// `nonZero` then tells whether any digit of its mantissa is not 0.
bool IsNumber(const std::string& text, bool& nonZero) {
    // One pass with i as the cursor; each part moves it on, and the text is a number only if i
    // ends at n. Use nonZero only after a true result, as it may be set before a later character
    // fails.
    std::size_t i = 0;
    const std::size_t n = text.size();
    nonZero = false;
    // Turned off at the exponent, so "0e5" counts as zero although it has a 5.
    bool mantissa = true;
    auto digits = [&] {
        const std::size_t from = i;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            nonZero = nonZero || (mantissa && text[i] != '0');
        return i - from;
    };
    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t count = digits();
    if (i < n && text[i] == '.') {
        ++i;
        count += digits();
    }
    // Digits on one side of the point are enough: ".5" and "5." pass, "." and an empty text do
    // not.
    if (count == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        mantissa = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    while (i < n && text[i] == ' ')
        ++i;
    return i == n;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (LowerAsciiLetter(a[i]) != LowerAsciiLetter(b[i]))
            return false;
    }
    // Both must end together, or "Tru" would equal "True".
    return i == a.size() && !b[i];
}

std::string BooleanErrorText(const std::string& text) {
    return "'" + text + "' is not a valid boolean value";
}

void LoadTreeGroup(TXmlReader& reader, std::vector<TConfigNode>& level, int depth);

void LoadGroup(TXmlReader& reader, std::vector<TConfigNode>& level, int depth) {
    // Tested before the node is added. Top-level groups have depth 0, so 200 nested levels load
    // and the next one throws.
    if (depth >= kMaxConfigGroupDepth)
        throw Error("Project groups are nested too deeply");
    // Added before its marks are parsed, so a bad boolean still leaves the group in the tree with
    // both marks false.
    level.push_back(TConfigNode::Group(reader.Attribute("Name"), false, false));
    // Both marks must be read now: the recursion moves the same reader on to the children's tags.
    const bool expanded = ParseConfigBoolean(reader.Attribute("Expanded"));
    const bool selected = ParseConfigBoolean(reader.Attribute("Selected"));
    LoadTreeGroup(reader, level.back().Children, depth + 1);
    // Still this group, because the recursion appended to its Children and not to `level`. If a
    // child throws, the marks stay false.
    level.back().Expanded = expanded;
    level.back().Selected = selected;
}

void LoadProject(TXmlReader& reader, std::vector<TConfigNode>& level) {
    TConfigNode node = TConfigNode::Project(reader.Text(), false);
    const std::string mark = reader.Attribute("Selected");
    // A bad mark must not stop the load here; its message waits in SelectedError and Selected
    // stays false.
    try {
        node.Selected = ParseConfigBoolean(mark);
    } catch (const Error& e) {
        node.SelectedError = e.what();
    }
    level.push_back(std::move(node));
}

void LoadTreeGroup(TXmlReader& reader, std::vector<TConfigNode>& level, int depth) {
    for (;;) {
        const std::string& tag = reader.NextTag();
        // Either closing tag ends the current level, and an empty tag ends them all in turn, so a
        // list cut short keeps its entries. Tags that match nothing below are passed over.
        if (tag.empty() || tag == std::string("/") + kList || tag == std::string("/") + kGroup)
            return;
        if (tag == kGroup)
            LoadGroup(reader, level, depth);
        else if (tag == kProject)
            LoadProject(reader, level);
    }
}

void LoadOptions(const TXmlReader& reader, TConfigDocument& doc) {
    // Set first, so it holds even when a boolean below throws. The fields are replaced one by one,
    // and those after the bad one keep their old values.
    doc.OptionsSeen = true;
    doc.Options.Minimize = ParseConfigBoolean(reader.Attribute("Minimize"));
    doc.Options.ShowInfoPanel = ParseConfigBoolean(reader.Attribute("ShowInfoPanel"));
    doc.Options.ActionManagerInfo = reader.Attribute("ActionManagerInfo");
}

void ReadDocument(TXmlReader& reader, TConfigDocument& doc) {
    for (;;) {
        const std::string& tag = reader.NextTag();
        if (tag.empty() || tag == std::string("/") + kRoot)
            return;
        if (tag == kList)
            LoadTreeGroup(reader, doc.Roots, 0);
        else if (tag == kOptions)
            LoadOptions(reader, doc);
    }
}

} // namespace

TConfigNode TConfigNode::Group(std::string name, bool expanded, bool selected, std::vector<TConfigNode> children) {
    TConfigNode node;
    node.Kind = TKind::Group;
    node.Name = std::move(name);
    node.Expanded = expanded;
    node.Selected = selected;
    node.Children = std::move(children);
    return node;
}

TConfigNode TConfigNode::Project(std::string fileName, bool selected) {
    TConfigNode node;
    node.Kind = TKind::Project;
    node.FileName = std::move(fileName);
    node.Selected = selected;
    return node;
}

bool TConfigNode::SelectedMark() const {
    // Throws on each call, since the stored message is not cleared.
    if (SelectedError)
        throw Error(*SelectedError);
    return Selected;
}

const char* TreeBoolText(bool value) {
    return value ? "-1" : "0";
}

const char* OptionBoolText(bool value) {
    return value ? "True" : "False";
}

bool ParseConfigBoolean(const std::string& text) {
    bool nonZero = false;
    // Covers both written forms: "-1" and "0" from the tree marks end here, "True" and "False" go
    // on to the comparisons. An empty text matches none of them and throws.
    if (IsNumber(text, nonZero))
        return nonZero;
    if (EqualsIgnoringCase(text, "True"))
        return true;
    if (EqualsIgnoringCase(text, "False"))
        return false;
    throw Error(BooleanErrorText(text));
}

std::string WriteConfigDocument(const TConfigDocument& doc) {
    TXmlWriter writer(kConfigEncoding);
    writer.OpenElement(kRoot);
    writer.OpenElement(kList);
    for (const TConfigNode& node : doc.Roots)
        SaveTreeNode(writer, node);
    writer.CloseElement(kList);
    writer.AddAttribute("Minimize", OptionBoolText(doc.Options.Minimize));
    writer.AddAttribute("ShowInfoPanel", OptionBoolText(doc.Options.ShowInfoPanel));
    writer.AddAttribute("ActionManagerInfo", doc.Options.ActionManagerInfo);
    writer.OpenElement(kOptions, true);
    writer.CloseElement(kRoot);
    return writer.Buffer();
}

void SaveConfigFile(const std::string& path, const TConfigDocument& doc) {
    WriteFileAtomically(path, WriteConfigDocument(doc));
}

void ReadConfigDocument(const std::string& bytes, TConfigDocument& doc) {
    TXmlReader reader(bytes);
    ReadDocument(reader, doc);
}

bool LoadConfigFile(const std::string& path, TConfigDocument& doc) {
    struct stat st {};
    // Only a missing file counts as "no configuration"; after another stat error the reader gets
    // the path and reports the failure itself.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return false;
    TXmlReader reader = TXmlReader::FromFile(path);
    ReadDocument(reader, doc);
    return true;
}

} // namespace vk
