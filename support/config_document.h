#pragma once

#include "support/errors.h"

#include <optional>
#include <string>
#include <vector>

namespace vk {

// The configuration file as a plain document: the project tree with its marks and the three
// options. The main window turns its tree into one of these to save, and applies a loaded one
// to its tree.

inline constexpr const char* kConfigFileName = "Vorkeep.config";
inline constexpr const char* kConfigEncoding = "UTF-8";

// Groups nested deeper than this stop a load; no real tree comes near it, and the limit keeps
// a hostile file from exhausting the stack.
inline constexpr int kMaxConfigGroupDepth = 200;

struct TConfigOptions {
    bool Minimize = false;
    bool ShowInfoPanel = false;
    std::string ActionManagerInfo;
};

// The options when there is no configuration file at all.
inline TConfigOptions DefaultConfigOptions() {
    return {false, true, {}};
}

struct TConfigNode {
    enum class TKind { Group, Project };

    static TConfigNode Group(std::string name, bool expanded, bool selected, std::vector<TConfigNode> children = {});
    static TConfigNode Project(std::string fileName, bool selected);

    // A project's "Selected" mark. Throws the boolean error when the file held no boolean there:
    // the loader asks only when the project made it into the tree, and stops there.
    bool SelectedMark() const;

    TKind Kind = TKind::Project;
    std::string Name;     // group
    std::string FileName; // project: the archive path as stored
    bool Expanded = false;
    bool Selected = false;
    std::optional<std::string> SelectedError; // project: the error its mark raises
    std::vector<TConfigNode> Children;
};

struct TConfigDocument {
    std::vector<TConfigNode> Roots;
    TConfigOptions Options;
    // Set by a load that met an "Options" element (the loader then restores the tool bar layout,
    // or captures it when the stored one is empty).
    bool OptionsSeen = false;
};

// "-1"/"0" for the tree marks, "True"/"False" for the options.
const char* TreeBoolText(bool value);
const char* OptionBoolText(bool value);
// A number is true unless it is 0; otherwise "True"/"False" in any letter case. Throws
// vk::Error "'<text>' is not a valid boolean value" for anything else.
bool ParseConfigBoolean(const std::string& text);

// The whole file, as written at every save point.
std::string WriteConfigDocument(const TConfigDocument& doc);
// Replaces the file atomically; throws vk::Error on failure.
void SaveConfigFile(const std::string& path, const TConfigDocument& doc);

// Reads a document into `doc`: the entries are appended to doc.Roots, and the options read
// replace those already in doc.Options (a file without "Options" keeps them). A boolean that
// is no boolean throws vk::Error; `doc` then holds what was read up to that point.
void ReadConfigDocument(const std::string& bytes, TConfigDocument& doc);
// False when the file does not exist (doc untouched). Throws XmlFileReadError when it cannot be
// read, and what ReadConfigDocument throws.
bool LoadConfigFile(const std::string& path, TConfigDocument& doc);

} // namespace vk
