// Unit names and unit files of scheduled backups, checked against systemd's own tools.
#include "support/run_program.h"
#include "support/schedule_units.h"
#include "test_util.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vk {
namespace {

// Shared by the escaping, timer and systemd-analyze tests, so a new entry has to hold in all
// three. The list covers doubled and trailing slashes, a leading dot, non-ASCII letters, the bare
// root and a final backslash.
const char* const kPaths[] = {
    "/home/u/app.pbf", "/home/u/my backups/x-y.pbf", "//srv//b/", "/.hidden/x.pbf",
    "/home/ü/ä.pbf",   "/a\\b/c$d%e\"f.pbf",         "/",         "/tmp/x:y_z.pbf",
    "/tmp/ends in\\",
};

// File names that each upset one layer of a unit file: blanks and quotes the ExecStart= quoting,
// % the specifiers, $ the variable expansion, a last backslash the line continuation. systemd
// starts no executable whose name holds a quote, a backslash or a control character.
const struct {
    const char* name;
    // False means that ScheduleRefusal must turn the name down as a program. As an archive the
    // same name is still accepted.
    bool executable;
} kNastyNames[] = {
    {"my app.pbf", true}, {"100%.pbf", true},    {"%n%i%%.pbf", true},     {"$HOME.pbf", true},
    {"${X}y$.pbf", true}, {"semi;#x.pbf", true}, {"Grüße-€-😀.pbf", true},  {"say \"hi\" 'x'.pbf", false},
    {"ends in\\", false}, {"a\\\\b\\", false},   {"tab\there.pbf", false},
};

// systemd continues a line that ends in a backslash which no other backslash escapes.
bool GoesOnToTheNextLine(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The number of backslashes at the line's end decides: one or three continue the line, two
        // are an escaped pair. For a line of nothing but backslashes last is npos and the whole
        // length counts; an empty line counts zero.
        const std::size_t last = line.find_last_not_of('\\');
        if ((line.size() - (last == std::string::npos ? 0 : last + 1)) % 2 == 1)
            return true;
    }
    return false;
}

TEST(ScheduleUnits, EscapesPathsAsSystemdDoes) {
    // A slash becomes a dash, so a dash in the path itself has to be written as \x2d or two
    // different paths could share a name.
    EXPECT_EQ(SystemdEscapePath("/home/u/my backups/x-y.pbf"), "home-u-my\\x20backups-x\\x2dy.pbf");
    EXPECT_EQ(SystemdEscapePath("/.hidden/x.pbf"), "\\x2ehidden-x.pbf");
    EXPECT_EQ(SystemdEscapePath("/"), "-");
    // The fixed expectations above run everywhere; only the comparison with the real tool depends
    // on its being installed.
    if (!ProgramExists("systemd-escape"))
        GTEST_SKIP() << "systemd-escape is not installed";
    for (const char* path : kPaths) {
        std::string expected;
        ASSERT_EQ(RunProgram({"systemd-escape", "--path", path}, &expected), 0) << path;
        // systemd-escape leaves a colon as it is, but SystemdEscapePath writes \x3a, so the
        // expected text is adapted first. The loop ends because the replacement holds no colon.
        for (std::size_t at; (at = expected.find(':')) != std::string::npos;)
            expected.replace(at, 1, "\\x3a");
        // The newline is added because the tool's output ends with one.
        EXPECT_EQ(SystemdEscapePath(path) + "\n", expected) << path;
    }
}

// A 305-byte path would give a unit name beyond the 255 bytes that common Linux file systems allow
// for a file name. Such a path gets the prefix plus 32 characters instead, and one more byte in
// the path must change them, so that two long archives do not share units. Short paths keep their
// readable escaped form.
TEST(ScheduleUnits, LongPathsGetADigestName) {
    const std::string longPath = "/" + std::string(300, 'a') + ".pbf";
    const std::string base = ScheduleUnitBase(longPath);
    EXPECT_EQ(base.size(), std::string(kScheduleUnitPrefix).size() + 32);
    EXPECT_NE(base, ScheduleUnitBase(longPath + "x"));
    EXPECT_EQ(ScheduleUnitBase("/home/u/app.pbf"), "vorkeep-backup-home-u-app.pbf");
}

// Without a time, daily and weekly run at midnight, and weekly means Monday. The error cases also
// fix the order of checks: 99:99 is wrong in both parts, but the hour is reported.
TEST(ScheduleUnits, ParsesEveryAndAt) {
    const struct {
        const char *every, *at, *calendar;
    } cases[] = {
        {"hourly", "", "*-*-* *:00:00"},      {"daily", "", "*-*-* 00:00:00"},
        {"daily", "18:05", "*-*-* 18:05:00"}, {"weekly", "23:59", "Mon *-*-* 23:59:00"},
        {"weekly", "", "Mon *-*-* 00:00:00"},
    };
    for (const auto& c : cases) {
        const auto schedule = ParseSchedule(c.every, c.at);
        // Stops the test on a refusal, since the next line dereferences the result.
        ASSERT_TRUE(schedule) << c.every << " " << c.at;
        EXPECT_EQ(OnCalendarValue(*schedule), c.calendar);
    }
    // Each refusal says which part is wrong.
    const struct {
        const char *every, *at, *error;
    } refused[] = {
        {"monthly", "", "expected hourly, daily, weekly or off, not \"monthly\""},
        {"off", "", "expected hourly, daily, weekly or off, not \"off\""},
        {"hourly", "10:00", "--at goes with daily or weekly only"},
        {"daily", "25:00", "hour 25 in --at 25:00 is out of range 0..23"},
        {"daily", "24:00", "hour 24 in --at 24:00 is out of range 0..23"},
        {"weekly", "12:60", "minute 60 in --at 12:60 is out of range 0..59"},
        {"daily", "99:99", "hour 99 in --at 99:99 is out of range 0..23"},
        {"daily", "1:00", "--at takes the time as HH:MM with two digits each, not \"1:00\""},
        {"daily", "12-00", "--at takes the time as HH:MM with two digits each, not \"12-00\""},
        {"daily", "12:0x", "--at takes the time as HH:MM with two digits each, not \"12:0x\""},
        {"daily", "+1:00", "--at takes the time as HH:MM with two digits each, not \"+1:00\""},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_FALSE(ParseSchedule(c.every, c.at, &error)) << c.every << " " << c.at;
        // Compares only the beginning, so a message may go on after the expected text.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        // The error argument is optional, and a refusal has to work without it.
        EXPECT_FALSE(ParseSchedule(c.every, c.at)) << c.every << " " << c.at;
    }
}

TEST(ScheduleUnits, TimerNamesItsArchive) {
    for (const char* path : kPaths) {
        const std::string timer = ScheduleTimerText(path, *ParseSchedule("daily", "18:00"));
        // The archive path must come back from the timer text byte for byte, whatever escaping was
        // applied when writing it.
        EXPECT_EQ(ScheduleTimerArchive(timer), std::string(path));
        EXPECT_EQ(ScheduleTimerCalendar(timer), "*-*-* 18:00:00");
        // Persistent=true makes systemd catch up on a run missed while the timer was inactive. The
        // newlines on both sides make sure it is a line of its own.
        EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos);
    }
    EXPECT_EQ(ScheduleTimerArchive("[Unit]\nDescription=x\n"), std::nullopt);
}

TEST(ScheduleUnits, ServiceQuotesEveryWord) {
    // Quote and backslash get a backslash, dollar and percent are doubled, and the newline becomes
    // \x0a because a raw one would end the setting.
    EXPECT_EQ(SystemdQuote("/a b/c\"d\\e$f%g\n"), "\"/a b/c\\\"d\\\\e$$f%%g\\x0a\"");
    const std::string service = ScheduleServiceText("/home/u/my app.pbf", "/usr/bin/vorkeep-cli");
    EXPECT_NE(service.find("\nExecStart=\"/usr/bin/vorkeep-cli\" backup \"/home/u/my app.pbf\" --description "
                           "\"Scheduled backup\"\n"),
              std::string::npos);
    // systemd does not expand variables in the path of the executable, so a doubled dollar there
    // would name another file. The @ prefix splits the two uses: the first word is the path with a
    // single dollar, the second becomes argv[0], where $$ turns back into $.
    EXPECT_NE(
        ScheduleServiceText("/a.pbf", "/opt/$x/cli").find("\nExecStart=@\"/opt/$x/cli\" \"/opt/$$x/cli\" backup "),
        std::string::npos);
}

// systemd reads the units back: no warnings, and the command line it would run is the one meant.
// Each nasty name is an executable that the service runs and backs up, so systemd-analyze checks
// that the quoted word names that very file.
TEST(ScheduleUnits, SystemdAnalyzeVerifiesTheUnits) {
    if (!ProgramExists("systemd-analyze"))
        GTEST_SKIP() << "systemd-analyze is not installed";
    TempDir dir;
    const std::string cli = dir.Write("bin dir/vorkeep-cli", "#!/bin/sh\n");
    // The verifier also checks that the program exists and is executable, so an empty script with
    // the owner's rights is enough.
    std::filesystem::permissions(cli, std::filesystem::perms::owner_all);
    std::vector<std::pair<std::string, std::string>> units; // archive, program
    for (const char* path : kPaths)
        units.emplace_back(path, cli);
    for (const auto& [name, executable] : kNastyNames) {
        const std::string nasty = dir.Write(std::string("nasty/") + name, "#!/bin/sh\n");
        std::filesystem::permissions(nasty, std::filesystem::perms::owner_all);
        units.emplace_back(nasty, cli);
        // Names that can be executed are tested in both roles, as archive and as program, within
        // one service.
        if (executable)
            units.emplace_back(nasty, nasty);
        EXPECT_EQ(ScheduleRefusal(cli, nasty).has_value(), !executable) << name;
    }
    for (const auto& [archive, program] : units) {
        ASSERT_EQ(ScheduleRefusal(archive, program), std::nullopt) << archive;
        // Service and timer share one base name because a timer starts the service of the same
        // name unless told otherwise.
        const std::string base = ScheduleUnitBase(archive);
        const std::string serviceText = ScheduleServiceText(archive, program);
        const std::string timerText = ScheduleTimerText(archive, *ParseSchedule("weekly", ""));
        EXPECT_FALSE(GoesOnToTheNextLine(serviceText)) << serviceText;
        EXPECT_FALSE(GoesOnToTheNextLine(timerText)) << timerText;
        EXPECT_EQ(ScheduleTimerArchive(timerText), archive);
        const std::string service = dir.Write("units/" + base + ".service", serviceText);
        const std::string timer = dir.Write("units/" + base + ".timer", timerText);
        std::string output;
        // The paths go in as $0 and $1, not as part of the script, so the shell does not interpret
        // their quotes, dollars or backslashes. 2>&1 brings the warnings into the captured output.
        const int code = RunProgram({"sh", "-c", "systemd-analyze verify \"$0\" \"$1\" 2>&1", service, timer}, &output);
        EXPECT_EQ(code, 0) << archive << "\n" << output;
        // Checked besides the exit code, because a warning alone need not make the command fail.
        EXPECT_EQ(output, "") << archive;
        // A nasty archive can come up twice, with different programs but the same base name, so
        // its units are cleared before the next pair.
        std::filesystem::remove(service);
        std::filesystem::remove(timer);
    }
}

// Unit files are UTF-8: systemd drops a line that is not, and a service without its ExecStart=
// does not load. Such paths are refused, with the reason.
TEST(ScheduleUnits, RefusesPathsThatAreNotUtf8) {
    const struct {
        const char* path;
        bool utf8;
    } cases[] = {
        {"/home/u/app.pbf", true},
        {"/home/Grüße/€/😀.pbf", true},
        {"/caf\xe9.pbf", false},
        {"/x\xc3", false},
        {"/overlong\xc0\xaf", false},
        {"/overlong\xe0\x80\xaf", false},
        {"/surrogate\xed\xa0\x80", false},
        {"/beyond\xf4\x90\x80\x80", false},
        {"/cont\x80", false},
    };
    for (const auto& c : cases) {
        // The bad path is tried first as program and then as archive, since both end up in the
        // ExecStart= line.
        EXPECT_EQ(ScheduleRefusal("/home/u/app.pbf", c.path).has_value(), !c.utf8) << c.path;
        const auto refusal = ScheduleRefusal(c.path, "/usr/bin/vorkeep-cli");
        ASSERT_EQ(refusal.has_value(), !c.utf8) << c.path;
        if (refusal) {
            EXPECT_NE(refusal->find("systemd cannot load"), std::string::npos) << *refusal;
        }
    }
    // A plain return, not a skip, because the refusals above have already been checked and should
    // count as run.
    if (!ProgramExists("systemd-analyze"))
        return;
    // What systemd makes of such a service.
    TempDir dir;
    const std::string archive = "/caf\xe9.pbf";
    // The program is plain ASCII, so the archive's stray byte is the only thing systemd can object
    // to. ScheduleServiceText writes the text regardless, which leaves asking ScheduleRefusal
    // first to the caller.
    const std::string service =
        dir.Write(ScheduleUnitBase(archive) + ".service", ScheduleServiceText(archive, "/bin/true"));
    std::string output;
    EXPECT_NE(RunProgram({"sh", "-c", "systemd-analyze verify \"$0\" 2>&1", service}, &output), 0) << output;
}

} // namespace
} // namespace vk
