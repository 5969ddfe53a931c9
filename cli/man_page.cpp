// Writes the manual page of vorkeep-cli from the texts of its --help, so the two never disagree:
// man_page VERSION DATE > vorkeep-cli.1
#include "cli/commands.h"

#include <cctype>
#include <cstdio>
#include <regex>
#include <string>

namespace vk::cli {

namespace {

// A dash that starts a word is an option's (or the compare mark's) minus; one inside a word
// stays a hyphen, so man can break lines there.
bool IsMinus(const std::string& text, std::size_t i) {
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    return i == 0 || i + 1 == text.size() || !word(text[i - 1]) || !word(text[i + 1]);
}

// Plain text as roff text lines: backslashes and minus signs escaped, and no line that roff
// would take for a request.
std::string Roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        lineStart = c == '\n';
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && IsMinus(text, i))
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Options in bold, placeholders (ARCHIVE, A.B.C.D, HH:MM) in italics, the rest as it is.
std::string RoffUsage(const std::string& usage) {
    static const std::regex word(R"((--[a-z-]+)|\b([A-Z][A-Z0-9.:]*[A-Z0-9])\b)");
    std::string out;
    std::size_t done = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        out += Roff(usage.substr(done, static_cast<std::size_t>(m.position()) - done));
        out += (m[1].matched ? "\\fB" : "\\fI") + Roff(m.str()) + "\\fR";
        done = static_cast<std::size_t>(m.position() + m.length());
    }
    return out + Roff(usage.substr(done));
}

std::string Sentence(std::string summary) {
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    return summary + ".";
}

std::string ManPage(const std::string& version, const std::string& date) {
    std::string purpose = kPurpose;
    purpose[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(purpose[0])));
    purpose.pop_back(); // the full stop
    std::string page = ".TH VORKEEP\\-CLI 1 " + date + " \"Vorkeep " + version + "\" \"User Commands\"\n.nh\n";
    page += ".SH NAME\nvorkeep\\-cli \\- " + Roff(purpose) + "\n";
    page += ".SH SYNOPSIS\n.B vorkeep\\-cli\n.I COMMAND\n.RI [ ARGUMENTS ]\n.br\n"
            ".B vorkeep\\-cli\n.I COMMAND\n.B \\-\\-help\n.br\n.B vorkeep\\-cli \\-\\-help\n";
    page += ".SH DESCRIPTION\n" + Roff(kPurpose) + "\n.PP\n" + Roff(kNamesNote) + "\n";
    page += ".PP\n" + Roff(kArgumentsNote) + "\n";
    page += ".SH COMMANDS\n";
    for (const TCommand& command : Commands()) {
        page += ".TP\n\\fB" + Roff(command.Name) + "\\fR " + RoffUsage(SyntaxText(command.Syntax)) + "\n";
        page += Roff(Sentence(command.Summary)) + "\n";
        if (*command.Details)
            page += Roff(command.Details) + "\n";
    }
    page += ".SH EXIT STATUS\n";
    for (const TExitCode& code : ExitCodes())
        page += ".TP\n.B " + std::to_string(code.Code) + "\n" + Roff(code.Meaning) + "\n";
    page += ".SH SEE ALSO\n.BR vorkeep (1),\n.BR fusermount3 (1),\n.BR systemd.timer (5)\n";
    return page;
}

} // namespace

} // namespace vk::cli

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s VERSION DATE\n", argv[0]);
        return 2;
    }
    const std::string page = vk::cli::ManPage(argv[1], argv[2]);
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
