#pragma once

#include <string>

namespace vk {

// Starting with the session and the file type, in their freedesktop.org form. Starting with the
// session is an XDG autostart desktop entry; the file type is a shared-mime-info package, a desktop entry
// that opens the files and a default in mimeapps.list. Folders follow XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_CONFIG_DIRS as they stand at each call; nothing is cached.

// Whose autostart folder: every user's (the first of XDG_CONFIG_DIRS) or the user's own.
enum class TAutostartScope { System, User };

inline constexpr const char* kAutostartName = "kVorkeep";

// $XDG_CONFIG_HOME and $XDG_DATA_HOME, or their defaults below $HOME (without HOME, the home
// folder the password database gives).
std::string XdgConfigHome();
std::string XdgDataHome();

// The user's (or, for System, the first system) autostart folder, and the entry of Name.
std::string AutostartFolder(TAutostartScope scope);
std::string AutostartEntryPath(TAutostartScope scope, const std::string& name);
// The autostart entry whose Exec is `exec`, as written in the file (ExecValue).
std::string AutostartEntryText(const std::string& exec);
// The entry file exists and is not Hidden=true.
bool AutostartEntryActive(const std::string& text);

// Writes the entry Name with the Exec value `value`, replacing an older one; true on success.
bool SetAutostart(TAutostartScope scope, const std::string& name, const std::string& value);
// Removes the entry Name when it is there; true unless that fails.
bool RemoveAutostart(TAutostartScope scope, const std::string& name);
bool AutostartExists(TAutostartScope scope, const std::string& name);

// The names of the file type of extension `ext` (the program passes "pbf").
std::string FileTypeMimeType(const std::string& ext);  // application/x-vorkeep-pbf
std::string FileTypeDesktopId(const std::string& ext); // vorkeep-pbffile.desktop
std::string MimePackagePath(const std::string& ext);
std::string FileTypeEntryPath(const std::string& ext);
std::string MimeAppsListPath();

// The MIME package: the type with its comment, the glob and the magic "PBF" at offset 0.
std::string MimePackageText(const std::string& ext);
// The desktop entry that opens files of the type with `exeName`.
std::string FileTypeEntryText(const std::string& ext, const std::string& exeName);
// The menu entry of an installed program at `exeName`: it opens any number of files of the type.
std::string MenuEntryText(const std::string& ext, const std::string& exeName);
// The entry exists, is not hidden and its Exec runs exactly `exeName`.
bool FileTypeEntryNames(const std::string& entryText, const std::string& exeName);

// mimeapps.list with `desktopId` as the default of `mimeType` (and among its added
// associations), or without it; other lines stay as they were.
std::string MimeAppsWithDefault(const std::string& list, const std::string& mimeType, const std::string& desktopId);
std::string MimeAppsWithoutDefault(const std::string& list, const std::string& mimeType, const std::string& desktopId);

// Writes the package, the entry and the default, then refreshes the MIME and desktop databases
// when their tools are there. Throws vk::Error when a file cannot be written or no desktop entry
// can start `exeName` (ExecValue), writing nothing then.
void RegisterFileType(const std::string& ext, const std::string& exeName);
// Removes the entry, the package and the default, but only when the entry runs `exeName`: another
// program's association stays. Throws vk::Error when a file cannot be removed.
void UnregisterFileType(const std::string& ext, const std::string& exeName);
bool IsFileTypeRegistered(const std::string& ext, const std::string& exeName);

} // namespace vk
