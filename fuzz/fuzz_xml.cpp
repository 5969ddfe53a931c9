// Walks any bytes with the XML reader and reads them as a configuration document. Reading may
// only end in a vk::Error (a boolean that is no boolean, groups nested too deeply); and what
// was read must come back unchanged through the writer.

#include "support/config_document.h"
#include "support/errors.h"
#include "support/xml.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Every tag takes at least two bytes, so half the input's length in steps passes its end.
void Walk(const std::string& data) {
    vk::TXmlReader reader(data);
    static const char* const kNames[] = {"Name", "Selected", "Expanded", "version", "a", ""};
    for (std::size_t i = 0; i < data.size() / 2 + 2; ++i) {
        reader.NextTag();
        for (const char* name : kNames)
            reader.Attribute(name);
        reader.Text();
    }
}

bool SameTree(const std::vector<vk::TConfigNode>& a, const std::vector<vk::TConfigNode>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Kind != b[i].Kind || a[i].Name != b[i].Name || a[i].FileName != b[i].FileName ||
            a[i].Expanded != b[i].Expanded || a[i].Selected != b[i].Selected || !SameTree(a[i].Children, b[i].Children))
            return false;
    return true;
}

void RoundTrip(const std::string& data) {
    vk::TConfigDocument doc;
    try {
        vk::ReadConfigDocument(data, doc);
    } catch (const vk::Error&) {
    }
    vk::TConfigDocument back;
    vk::ReadConfigDocument(vk::WriteConfigDocument(doc), back);
    if (!SameTree(doc.Roots, back.Roots) || back.Options.Minimize != doc.Options.Minimize ||
        back.Options.ShowInfoPanel != doc.Options.ShowInfoPanel ||
        back.Options.ActionManagerInfo != doc.Options.ActionManagerInfo)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Walk(input);
    RoundTrip(input);
    return 0;
}
