/*
 * Turns an archive's path and a schedule into the names and texts of a systemd timer and service,
 * and reads the archive and calendar value back from a timer's text. Each place has its own
 * escaping: SystemdEscapePath for unit names, SystemdQuote for ExecStart words, desktop-entry
 * escaping for the archive key, doubled percent signs in the description. The text builders check
 * nothing, so ScheduleRefusal has to pass before their output is used.
 */
#include "support/schedule_units.h"

#include "support/desktop_entry.h"
#include "support/md5.h"
#include "support/utf8.h"

#include <cstdio>

namespace vk {

namespace {

// systemd's UNIT_NAME_MAX, the terminating zero left out.
constexpr std::size_t kUnitNameMax = 255;
// systemd ignores keys that start with X-, so the timer can carry the archive's path for
// ScheduleTimerArchive to read back.
constexpr const char* kArchiveKey = "X-Vorkeep-Archive";

std::string Hex2(unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    return {digits[c >> 4], digits[c & 15]};
}

// Description= takes no escapes but % specifiers, and a line ending in a backslash goes on
// with the next one: the closing quote keeps a path's last backslash from ending the line.
std::string Description(const std::string& archive) {
    std::string text = "Vorkeep scheduled backup of \"";
    // A line break in the path would end the Description line, so bytes below 0x20 become spaces.
    for (char c : archive)
        text += c == '%'                               ? std::string("%%")
                : static_cast<unsigned char>(c) < 0x20 ? std::string(" ")
                                                       : std::string(1, c);
    return text + "\"";
}

// Requiring two plain digits also guarantees that std::stoi in ParseSchedule neither throws nor
// overflows.
bool TwoDigits(const std::string& text) {
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

std::optional<TSchedule> Refused(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

// An empty `at` keeps the time at 00:00. The word off is refused here although the message names
// it, so a caller has to handle it first.
std::optional<TSchedule> ParseSchedule(const std::string& every, const std::string& at, std::string* error) {
    TSchedule schedule;
    if (every == "hourly")
        schedule.Every = TScheduleEvery::Hourly;
    else if (every == "daily")
        schedule.Every = TScheduleEvery::Daily;
    else if (every == "weekly")
        schedule.Every = TScheduleEvery::Weekly;
    else
        return Refused(error, "expected hourly, daily, weekly or off, not \"" + every + "\"");
    if (at.empty())
        return schedule;
    if (schedule.Every == TScheduleEvery::Hourly)
        return Refused(error, "--at goes with daily or weekly only; hourly runs on the hour");
    const std::size_t colon = at.find(':');
    // The first colon splits, so 12:30:00 leaves 30:00 as the minutes and is refused, as is 7:30
    // for its single digit.
    if (colon == std::string::npos || !TwoDigits(at.substr(0, colon)) || !TwoDigits(at.substr(colon + 1)))
        return Refused(error, "--at takes the time as HH:MM with two digits each, not \"" + at + "\"");
    schedule.Hour = std::stoi(at.substr(0, colon));
    schedule.Minute = std::stoi(at.substr(colon + 1));
    if (schedule.Hour > 23)
        return Refused(error, "hour " + std::to_string(schedule.Hour) + " in --at " + at + " is out of range 0..23");
    if (schedule.Minute > 59)
        return Refused(error,
                       "minute " + std::to_string(schedule.Minute) + " in --at " + at + " is out of range 0..59");
    return schedule;
}

std::string OnCalendarValue(const TSchedule& schedule) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", schedule.Hour, schedule.Minute);
    switch (schedule.Every) {
    case TScheduleEvery::Hourly:
        return "*-*-* *:00:00";
    case TScheduleEvery::Daily:
        return std::string("*-*-* ") + time;
    case TScheduleEvery::Weekly:
        return std::string("Mon *-*-* ") + time;
    }
    return {};
}

std::string SystemdEscapePath(const std::string& path) {
    std::string simple;
    // Leading and doubled slashes are dropped here and trailing ones below: //home//me/ becomes
    // home/me, and in the end home-me.
    for (char c : path)
        if (c != '/' || (!simple.empty() && simple.back() != '/'))
            simple += c;
    while (!simple.empty() && simple.back() == '/')
        simple.pop_back();
    // The root folder, and an empty path, leave nothing and take systemd's name for the root.
    if (simple.empty())
        return "-";
    std::string out;
    for (std::size_t i = 0; i < simple.size(); ++i) {
        const auto c = static_cast<unsigned char>(simple[i]);
        // A real dash falls to the last branch, which keeps names distinct: /a/b gives a-b, while
        // /a-b gives a\x2db.
        if (c == '/')
            out += '-';
        else if ((c == '.' && i > 0) || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z'))
            out += static_cast<char>(c);
        else
            out += "\\x" + Hex2(c);
    }
    return out;
}

std::string ScheduleUnitBase(const std::string& archive) {
    const std::string base = kScheduleUnitPrefix + SystemdEscapePath(archive);
    // Measured with .service, the longer of the two suffixes, so the timer's name fits as well:
    // the base may have up to 247 bytes.
    if (base.size() + std::string(".service").size() <= kUnitNameMax)
        return base;
    // The MD5 gives 32 hex digits whatever the path's length. The path cannot be read back from
    // such a name, but the timer's archive key still holds it.
    std::string digest;
    for (std::uint8_t byte : Md5OfString(archive))
        digest += Hex2(byte);
    return kScheduleUnitPrefix + digest;
}

std::string SystemdQuote(const std::string& word, bool variables) {
    // One pass over the word, so added characters are not escaped again: 50%$x becomes "50%%$$x",
    // or "50%%$x" without variables.
    std::string out = "\"";
    for (char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '%')
            out += "%%";
        else if (c == '$' && variables)
            out += "$$";
        else if (u < 0x20 || u == 0x7f)
            out += "\\x" + Hex2(u);
        else
            out += c;
    }
    return out + "\"";
}

std::optional<std::string> ScheduleRefusal(const std::string& archive, const std::string& cli) {
    const auto notUtf8 = [](const std::string& what, const std::string& path) {
        return "systemd cannot load a timer for this archive: the path of " + what + " \"" + path +
               "\" is not valid UTF-8, and systemd reads unit files as UTF-8 only";
    };
    if (!IsUtf8(archive))
        return notUtf8("the archive", archive);
    if (!IsUtf8(cli))
        return notUtf8("the program", cli);
    // systemd starts no executable whose name holds these, however it is quoted.
    for (char c : cli)
        if (c == '"' || c == '\'' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "systemd cannot start the program \"" + cli +
                   "\": it takes no quote, backslash or control character in the name of an executable";
    return std::nullopt;
}

// The executable's path is read as it stands, its argv[0] with variables: with a $ in the path,
// the "@" form gives each its own word.
static std::string ExecStartProgram(const std::string& cli) {
    // For /opt/a$b the result is @"/opt/a$b" "/opt/a$$b", the executable and then its argv[0].
    if (cli.find('$') == std::string::npos)
        return SystemdQuote(cli);
    return "@" + SystemdQuote(cli, false) + " " + SystemdQuote(cli);
}

std::string ScheduleServiceText(const std::string& archive, const std::string& cli) {
    // Nice=10 and the idle I/O class make the backup yield to other work on the machine.
    return "[Unit]\nDescription=" + Description(archive) +
           "\n\n[Service]\nType=oneshot\nExecStart=" + ExecStartProgram(cli) + " backup " + SystemdQuote(archive) +
           " --description " + SystemdQuote("Scheduled backup") + "\nNice=10\nIOSchedulingClass=idle\n";
}

std::string ScheduleTimerText(const std::string& archive, const TSchedule& schedule) {
    // EscapeDesktopValue here and UnescapeDesktopValue in ScheduleTimerArchive have to stay a
    // pair.
    return "[Unit]\nDescription=" + Description(archive) + "\n" + kArchiveKey + "=" + EscapeDesktopValue(archive) +
           "\n\n[Timer]\nOnCalendar=" + OnCalendarValue(schedule) +
           "\nPersistent=true\n\n[Install]\nWantedBy=timers.target\n";
}

std::optional<std::string> ScheduleTimerArchive(const std::string& timerText) {
    const auto keys = ReadDesktopGroup(timerText, "Unit");
    const auto found = keys.find(kArchiveKey);
    // No key means that no archive is named, which differs from a key with an empty value.
    if (found == keys.end())
        return std::nullopt;
    return UnescapeDesktopValue(found->second);
}

std::string ScheduleTimerCalendar(const std::string& timerText) {
    const auto keys = ReadDesktopGroup(timerText, "Timer");
    const auto found = keys.find("OnCalendar");
    return found == keys.end() ? std::string() : found->second;
}

} // namespace vk
