/*
 * Registers the program with the desktop through small text files: an autostart entry, and for a
 * file type a MIME package, a desktop entry and a default in mimeapps.list. The text functions
 * build or edit contents in memory; SetAutostart, RegisterFileType and their counterparts find the
 * paths, read and write. IsFileTypeRegistered decides from the Exec line of the installed entry
 * alone, and UnregisterFileType relies on it before touching anything. RefreshDatabases comes last
 * in both directions, because the tools it runs work from the files on disk.
 */
#include "support/desktop_integration.h"

#include "support/atomicfile.h"
#include "support/desktop_entry.h"
#include "support/errors.h"
#include "support/program_info.h"
#include "support/run_program.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace vk {

namespace {

using TWords = std::vector<std::string>;

// $HOME, or the password database's entry where it is unset: cron and some service managers
// start programs without it.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return home;
    // getpwuid returns storage that later calls may overwrite; returning a std::string copies the
    // folder out at once. With no entry the result is empty, and the folders built on it start at
    // the root.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

std::string EnvFolder(const char* name, const char* belowHome) {
    const char* value = std::getenv(name);
    // The XDG base directory rules accept absolute paths only, so an unset, empty or relative
    // value falls back to the default below the home folder.
    if (value && value[0] == '/')
        return value;
    return HomeFolder() + belowHome;
}

std::string FirstConfigDir() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // Takes the text before the first colon: /a/xdg:/b/xdg gives /a/xdg. Without a colon, find
    // returns npos and substr keeps the whole string.
    std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
    return first.empty() || first[0] != '/' ? "/etc/xdg" : first;
}

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives nothing, which callers can tell from an empty file, which
    // gives an empty string.
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWithFolders(const std::string& path, const std::string& text) {
    std::error_code error;
    // The error code is only there to keep create_directories from throwing. If the folder is
    // still missing, the write that follows is what fails.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    WriteFileAtomically(path, text);
}

// True when the file is gone afterwards.
bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void RemoveOrThrow(const std::string& path) {
    if (!RemoveFile(path))
        throw Error("Cannot remove \"" + path + "\": " + std::strerror(errno));
}

bool HiddenEntry(const std::map<std::string, std::string>& keys) {
    auto hidden = keys.find("Hidden");
    // The comparison is exact: only lower-case true hides an entry.
    return hidden != keys.end() && hidden->second == "true";
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

TWords SplitList(const std::string& value) {
    TWords items;
    std::stringstream in(value);
    // Blank items are dropped, so "a.desktop; ;b.desktop;" gives two items and the closing
    // semicolon adds none. JoinList puts a semicolon after each item again.
    for (std::string item; std::getline(in, item, ';');)
        if (item = Trim(item); !item.empty())
            items.push_back(item);
    return items;
}

std::string JoinList(const TWords& items) {
    std::string value;
    for (const std::string& item : items)
        value += item + ";";
    return value;
}

TWords Lines(const std::string& text) {
    TWords lines;
    std::stringstream in(text);
    // getline strips the newline, and EditListKey puts one after each line when it joins them, so
    // a last line without a newline gains one.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Removes the group starting at `header` when no key is left in it, with the blank line before.
void DropIfEmpty(TWords& lines, std::ptrdiff_t header) {
    auto begin = lines.begin() + header, end = begin + 1;
    // The scan stops at the next header or the end of the file. Any line with text in it, a
    // comment included, keeps the group.
    for (; end != lines.end() && end->rfind('[', 0) != 0; ++end)
        if (!end->empty())
            return;
    if (begin != lines.begin() && (begin - 1)->empty())
        --begin;
    lines.erase(begin, end);
}

// Rewrites the list under `key` in `group`, adding the group or the key when missing; a list
// that ends empty loses its line.
std::string EditListKey(const std::string& text, const std::string& group, const std::string& key,
                        const std::function<TWords(TWords)>& edit) {
    // Works on whole lines, so comments, other keys and other groups pass through untouched. The
    // edit function gets the current items, or an empty list when the group or key is missing, and
    // its result decides whether the line is written, replaced or removed.
    TWords lines = Lines(text);
    const std::string header = "[" + group + "]";
    auto groupAt = std::find(lines.begin(), lines.end(), header);
    if (groupAt == lines.end()) {
        // Without lists nothing for a missing group, so removing from such a file returns the text
        // exactly as it came and creates no empty group.
        const TWords items = edit({});
        if (items.empty())
            return text;
        if (!lines.empty() && !lines.back().empty())
            lines.push_back("");
        lines.push_back(header);
        lines.push_back(key + "=" + JoinList(items));
    } else {
        // The group ends at the next line that starts with [, which keeps a key of the same name
        // in another group out of the search.
        auto end = std::find_if(groupAt + 1, lines.end(), [](const std::string& l) { return l.rfind('[', 0) == 0; });
        auto keyAt = std::find_if(groupAt + 1, end, [&](const std::string& l) {
            const std::size_t equals = l.find('=');
            return equals != std::string::npos && Trim(l.substr(0, equals)) == key;
        });
        const TWords old = keyAt == end ? TWords{} : SplitList(keyAt->substr(keyAt->find('=') + 1));
        const TWords items = edit(old);
        if (keyAt != end && items.empty()) {
            // Erasing from a vector invalidates iterators from the erased position on. groupAt
            // lies before keyAt and stays usable; end does not, so DropIfEmpty gets an index and
            // finds the end itself.
            lines.erase(keyAt);
            DropIfEmpty(lines, groupAt - lines.begin());
        } else if (keyAt != end)
            *keyAt = key + "=" + JoinList(items);
        else if (!items.empty()) {
            // Steps back over the blank lines that separate this group from the next, so the new
            // key lands directly below the group's last line. The header itself is the lower
            // limit.
            while (end != groupAt + 1 && (end - 1)->empty())
                --end;
            lines.insert(end, key + "=" + JoinList(items));
        }
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

TWords Without(TWords items, const std::string& item) {
    // remove moves the kept items forward in order and erase cuts off the rest, so duplicates of
    // the item go too.
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    return items;
}

TWords First(TWords items, const std::string& item) {
    // Removing before inserting leaves the item once, at the front: b;a; with a becomes a;b;.
    // Repeating the call changes nothing, so registering twice adds no duplicates.
    items = Without(std::move(items), item);
    items.insert(items.begin(), item);
    return items;
}

void RefreshDatabases() {
    const std::string data = XdgDataHome();
    // Each tool updates the cache for its own folder. The files are already in place by now, so a
    // missing tool is simply skipped.
    if (ProgramExists("update-mime-database"))
        RunProgram({"update-mime-database", data + "/mime"}, nullptr, true);
    if (ProgramExists("update-desktop-database"))
        RunProgram({"update-desktop-database", data + "/applications"}, nullptr, true);
}

} // namespace

std::string XdgConfigHome() {
    return EnvFolder("XDG_CONFIG_HOME", "/.config");
}

std::string XdgDataHome() {
    return EnvFolder("XDG_DATA_HOME", "/.local/share");
}

std::string AutostartFolder(TAutostartScope scope) {
    return (scope == TAutostartScope::User ? XdgConfigHome() : FirstConfigDir()) + "/autostart";
}

std::string AutostartEntryPath(TAutostartScope scope, const std::string& name) {
    return AutostartFolder(scope) + "/" + name + ".desktop";
}

// exec goes in as it stands; it must already be a finished value from ExecValue, because nothing
// is quoted or escaped here.
std::string AutostartEntryText(const std::string& exec) {
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           kProgramName + "\nComment=" + kProgramSummary + "\nExec=" + exec + "\nIcon=" + kProgramIconName +
           "\nTerminal=false\n";
}

bool AutostartEntryActive(const std::string& text) {
    return !HiddenEntry(ReadDesktopGroup(text));
}

bool SetAutostart(TAutostartScope scope, const std::string& name, const std::string& value) {
    const std::string path = AutostartEntryPath(scope, name);
    // Failures of the write arrive as exceptions and become false here, so callers need to look
    // only at the result.
    try {
        if (!RemoveFile(path))
            return false;
        WriteWithFolders(path, AutostartEntryText(value));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool RemoveAutostart(TAutostartScope scope, const std::string& name) {
    return RemoveFile(AutostartEntryPath(scope, name));
}

bool AutostartExists(TAutostartScope scope, const std::string& name) {
    const std::optional<std::string> text = ReadText(AutostartEntryPath(scope, name));
    // A hidden entry counts as absent, although its file is there.
    return text && AutostartEntryActive(*text);
}

std::string FileTypeMimeType(const std::string& ext) {
    return "application/x-vorkeep-" + ext;
}

std::string FileTypeDesktopId(const std::string& ext) {
    return "vorkeep-" + ext + "file.desktop";
}

std::string MimePackagePath(const std::string& ext) {
    return XdgDataHome() + "/mime/packages/vorkeep-" + ext + "file.xml";
}

std::string FileTypeEntryPath(const std::string& ext) {
    return XdgDataHome() + "/applications/" + FileTypeDesktopId(ext);
}

std::string MimeAppsListPath() {
    return XdgConfigHome() + "/mimeapps.list";
}

std::string MimePackageText(const std::string& ext) {
    // ext is placed in the XML unchanged, so it must be plain text without a dot, such as pbf; the
    // glob then reads *.pbf.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           FileTypeMimeType(ext) + "\">\n    <comment>" + kProgramName +
           " project backup file</comment>\n"
           "    <icon name=\"" +
           kProgramIconName + "\"/>\n    <glob pattern=\"*." + ext +
           "\"/>\n"
           "    <magic priority=\"50\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"PBF\"/>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string FileTypeEntryText(const std::string& ext, const std::string& exeName) {
    // %f passes a single file per start. NoDisplay keeps this entry out of the menus while it
    // still serves as a handler for the type.
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           kProgramName + "\nComment=" + kProgramSummary + "\nExec=" + ExecValue(exeName, "%f") +
           "\nIcon=" + kProgramIconName + "\nMimeType=" + FileTypeMimeType(ext) + ";\nNoDisplay=true\nTerminal=false\n";
}

std::string MenuEntryText(const std::string& ext, const std::string& exeName) {
    // %F passes all selected files to one start, unlike the %f of FileTypeEntryText.
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=") +
           kProgramName + "\nGenericName=Project backup\nComment=" + kProgramSummary +
           "\nExec=" + ExecValue(exeName, "%F") + "\nIcon=" + kProgramIconName + "\nMimeType=" + FileTypeMimeType(ext) +
           ";\nCategories=Utility;Archiving;\n"
           "Keywords=backup;version;restore;archive;\nStartupNotify=true\nTerminal=false\n";
}

bool FileTypeEntryNames(const std::string& entryText, const std::string& exeName) {
    const std::map<std::string, std::string> keys = ReadDesktopGroup(entryText);
    const auto exec = keys.find("Exec");
    if (HiddenEntry(keys) || exec == keys.end())
        return false;
    // The value is split and unquoted before comparing, so quotes, escapes and the shell form do
    // not matter. The path itself must match character for character.
    const std::optional<TWords> words = SplitExec(exec->second);
    return words && !words->empty() && ExecProgram(*words) == exeName;
}

std::string MimeAppsWithDefault(const std::string& list, const std::string& mimeType, const std::string& desktopId) {
    const auto first = [&](TWords items) { return First(std::move(items), desktopId); };
    // The inner call edits the defaults and its result feeds the outer call, which edits the
    // associations. The lambda holds desktopId by reference, which is fine as both calls end
    // before this function returns.
    return EditListKey(EditListKey(list, "Default Applications", mimeType, first), "Added Associations", mimeType,
                       first);
}

std::string MimeAppsWithoutDefault(const std::string& list, const std::string& mimeType, const std::string& desktopId) {
    const auto without = [&](TWords items) { return Without(std::move(items), desktopId); };
    return EditListKey(EditListKey(list, "Default Applications", mimeType, without), "Added Associations", mimeType,
                       without);
}

void RegisterFileType(const std::string& ext, const std::string& exeName) {
    // Built before the first write, since ExecValue throws for such a path and no file may have
    // changed by then.
    const std::string entry = FileTypeEntryText(ext, exeName); // refuses a path no desktop can start
    WriteWithFolders(MimePackagePath(ext), MimePackageText(ext));
    WriteWithFolders(FileTypeEntryPath(ext), entry);
    const std::string list = MimeAppsListPath();
    // A missing list counts as empty text, and the edit then creates both groups in it.
    WriteWithFolders(list,
                     MimeAppsWithDefault(ReadText(list).value_or(""), FileTypeMimeType(ext), FileTypeDesktopId(ext)));
    RefreshDatabases();
}

void UnregisterFileType(const std::string& ext, const std::string& exeName) {
    if (!IsFileTypeRegistered(ext, exeName))
        return;
    RemoveOrThrow(FileTypeEntryPath(ext));
    RemoveOrThrow(MimePackagePath(ext));
    const std::string list = MimeAppsListPath();
    if (const std::optional<std::string> text = ReadText(list)) {
        const std::string edited = MimeAppsWithoutDefault(*text, FileTypeMimeType(ext), FileTypeDesktopId(ext));
        // An unchanged list is not rewritten.
        if (edited != *text)
            WriteFileAtomically(list, edited);
    }
    RefreshDatabases();
}

bool IsFileTypeRegistered(const std::string& ext, const std::string& exeName) {
    const std::optional<std::string> text = ReadText(FileTypeEntryPath(ext));
    return text && FileTypeEntryNames(*text, exeName);
}

} // namespace vk
