/*
 * Turns a program path into the Exec value of a desktop entry and reads one back. ExecValue quotes
 * the path as an argument, then escapes the result as a string. In the other direction
 * ReadDesktopGroup yields the raw values, SplitExec undoes both layers, and ExecProgram picks the
 * program out of the words, so a path that was written compares equal when read. No state is kept
 * between calls.
 */
#include "support/desktop_entry.h"

#include "support/errors.h"
#include "support/utf8.h"

namespace vk {

namespace {

bool EscapedInQuotes(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

std::string QuoteExecArgument(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        // The extra character goes in front and c itself follows below, so a%b$ becomes "a%%b\$"
        // with its quotes.
        if (EscapedInQuotes(c))
            out += '\\';
        else if (c == '%')
            out += '%';
        out += c;
    }
    return out + '"';
}

std::string EscapeDesktopValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Only a blank at the very start needs \s: ReadDesktopGroup trims each value and would
        // lose it.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string UnescapeDesktopValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the end has no partner and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Consuming both characters keeps pairs apart: two backslashes and an n give one backslash
        // and an n, not a newline.
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += value[i];
        }
    }
    return out;
}

// A word that holds none of these can stand bare, which also suits readers that do not unquote
// (xdg-open's generic fallback).
static bool NeedsQuotes(const std::string& word) {
    return word.empty() || word.find_first_of(" \t\n\r\"'\\><~|&;$*?#()`%=") != std::string::npos;
}

std::string ExecValue(const std::string& program, const std::string& fieldCode) {
    if (!IsUtf8(program))
        throw Error("The program's path \"" + program +
                    "\" is not valid UTF-8. Desktop entries are UTF-8 text, so no desktop could start the "
                    "program from one; move it to a folder whose name is UTF-8.");
    std::string exec = NeedsQuotes(program) ? QuoteExecArgument(program) : program;
    // A % also forces quotes, so for /opt/50%/x exec already holds "/opt/50%%/x" here. The shell
    // receives that path as $0 and any files after it as "$@".
    if (program.find('%') != std::string::npos)
        exec = std::string(kExecShell) + " -c " + QuoteExecArgument(kExecThroughShell) + " " + exec;
    exec = EscapeDesktopValue(exec);
    // The field code joins after quoting and escaping, so it stays a bare word that the launcher
    // can expand.
    return fieldCode.empty() ? exec : exec + " " + fieldCode;
}

std::optional<std::vector<std::string>> SplitExec(const std::string& value) {
    const std::string exec = UnescapeDesktopValue(value);
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Tested before the quote branch, so that \" adds a quote instead of closing the argument.
        // Outside quotes a backslash is an ordinary character.
        if (quoted && c == '\\') {
            if (i + 1 == exec.size() || !EscapedInQuotes(exec[i + 1]))
                return std::nullopt;
            word += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            word += exec[++i];
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            // inWord, not the word's length, marks a word, so "" yields an empty word while
            // repeated blanks yield none.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(word);
    return words;
}

std::string ExecProgram(const std::vector<std::string>& words) {
    // In the shell form the fourth word is $0, the real program.
    if (words.size() >= 4 && words[0] == kExecShell && words[1] == "-c" && words[2] == kExecThroughShell)
        return words[3];
    return words.empty() ? std::string() : words.front();
}

std::map<std::string, std::string> ReadDesktopGroup(const std::string& text, const std::string& group) {
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inGroup = line == "[" + group + "]";
            continue;
        }
        // The first = splits the line, so values may contain more of them.
        const std::size_t equals = line.find('=');
        if (inGroup && equals != std::string::npos)
            keys.emplace(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    return keys;
}

} // namespace vk
