#pragma once

#include <optional>
#include <string>

namespace vk {

// Backups on a schedule: a systemd user timer and service per archive. The unit names come from
// the archive's path by systemd's own path escaping, so every path gives its own valid name.

enum class TScheduleEvery { Hourly, Daily, Weekly };

struct TSchedule {
    TScheduleEvery Every = TScheduleEvery::Daily;
    int Hour = 0; // daily and weekly only
    int Minute = 0;
};

// "HH:MM" with HH 0..23 and MM 0..59. When it is refused, `error` (if given) says which part is wrong.
std::optional<TSchedule> ParseSchedule(const std::string& every, const std::string& at, std::string* error = nullptr);
// The timer's OnCalendar value: hourly on the hour, daily at the time, weekly on Monday at the time.
std::string OnCalendarValue(const TSchedule& schedule);

// `systemd-escape --path`: slashes trimmed and turned into "-", anything but letters, digits,
// "_" and "." (and a leading ".") as \xNN. Unlike systemd-escape, ":" is escaped as well:
// systemd-analyze cannot verify a unit file whose name holds one.
std::string SystemdEscapePath(const std::string& path);
// "vorkeep-backup-" + the escaped path; a digest of the path where that would pass the length
// systemd allows for a unit name. Without the suffix.
std::string ScheduleUnitBase(const std::string& archive);
inline constexpr const char* kScheduleUnitPrefix = "vorkeep-backup-";
// One word of an ExecStart line, quoted so systemd reads it back as it stands. The executable's
// path takes no variables, so its $ stays single (`variables` false).
std::string SystemdQuote(const std::string& word, bool variables = true);

// Why systemd could not load the units of `archive` run by `cli`, or nothing: unit files are
// UTF-8 text, and systemd drops every line that is not, ExecStart= among them; nor does it take
// a quote, a backslash or a control character in the executable's name.
std::optional<std::string> ScheduleRefusal(const std::string& archive, const std::string& cli);

// The service runs `cli` backup ARCHIVE with the description "Scheduled backup".
std::string ScheduleServiceText(const std::string& archive, const std::string& cli);
// The timer, Persistent so a run missed while the machine was off happens after it starts.
std::string ScheduleTimerText(const std::string& archive, const TSchedule& schedule);
// The archive and OnCalendar value a timer written by ScheduleTimerText names.
std::optional<std::string> ScheduleTimerArchive(const std::string& timerText);
std::string ScheduleTimerCalendar(const std::string& timerText);

} // namespace vk
