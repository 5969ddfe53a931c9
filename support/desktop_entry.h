#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vk {

// Desktop Entry files of freedesktop.org: the two layers of escaping in an Exec value and the
// keys of one group. Writing quotes an argument first and escapes the string second; reading
// undoes them in the opposite order.

// `arg` as one double-quoted Exec argument: " ` $ \ get a backslash, % becomes %%.
std::string QuoteExecArgument(const std::string& arg);
// A string value as written in the file: \ \n \t \r escaped, a leading blank as \s.
std::string EscapeDesktopValue(const std::string& value);
std::string UnescapeDesktopValue(const std::string& value);

// The Exec value that runs `program` followed by `fieldCode` (such as "%f") when given; the
// program is quoted when it holds a blank or another character the format reserves. GLib looks
// the program up before it turns %% back into %, so a program whose path holds a % is started
// through /bin/sh (kExecThroughShell), which gets the path as an argument. Throws vk::Error when
// the path is not UTF-8: desktop entries are UTF-8 text and no launcher reads such an Exec line.
std::string ExecValue(const std::string& program, const std::string& fieldCode = "");
// The words of an Exec value as read from the file: quotes removed, %% made %, field codes kept
// as words. Nothing when a quote is left open or an escape is not one the format allows.
std::optional<std::vector<std::string>> SplitExec(const std::string& value);
// The program that the words of an Exec value start, seeing through kExecThroughShell.
std::string ExecProgram(const std::vector<std::string>& words);

inline constexpr const char* kExecShell = "/bin/sh";
inline constexpr const char* kExecThroughShell = "exec \"$0\" \"$@\"";

// The keys of `group` ("[Desktop Entry]" by default) with their values as written; later
// duplicates and comments are ignored.
std::map<std::string, std::string> ReadDesktopGroup(const std::string& text,
                                                    const std::string& group = "Desktop Entry");

} // namespace vk
