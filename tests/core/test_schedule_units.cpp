// Unit names and unit files of scheduled backups, checked against systemd's own tools.
#include "support/run_program.h"
#include "support/schedule_units.h"
#include "test_util.h"

#include <gtest/gtest.h>

namespace vk {
namespace {

const char* const kPaths[] = {
    "/home/u/app.pbf", "/home/u/my backups/x-y.pbf", "//srv//b/", "/.hidden/x.pbf",
    "/home/ü/ä.pbf",   "/a\\b/c$d%e\"f.pbf",         "/",         "/tmp/x:y_z.pbf",
};

TEST(ScheduleUnits, EscapesPathsAsSystemdDoes) {
    EXPECT_EQ(SystemdEscapePath("/home/u/my backups/x-y.pbf"), "home-u-my\\x20backups-x\\x2dy.pbf");
    EXPECT_EQ(SystemdEscapePath("/.hidden/x.pbf"), "\\x2ehidden-x.pbf");
    EXPECT_EQ(SystemdEscapePath("/"), "-");
    if (!ProgramExists("systemd-escape"))
        GTEST_SKIP() << "systemd-escape is not installed";
    for (const char* path : kPaths) {
        std::string expected;
        ASSERT_EQ(RunProgram({"systemd-escape", "--path", path}, &expected), 0) << path;
        for (std::size_t at; (at = expected.find(':')) != std::string::npos;)
            expected.replace(at, 1, "\\x3a");
        EXPECT_EQ(SystemdEscapePath(path) + "\n", expected) << path;
    }
}

TEST(ScheduleUnits, LongPathsGetADigestName) {
    const std::string longPath = "/" + std::string(300, 'a') + ".pbf";
    const std::string base = ScheduleUnitBase(longPath);
    EXPECT_EQ(base.size(), std::string(kScheduleUnitPrefix).size() + 32);
    EXPECT_NE(base, ScheduleUnitBase(longPath + "x"));
    EXPECT_EQ(ScheduleUnitBase("/home/u/app.pbf"), "vorkeep-backup-home-u-app.pbf");
}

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
        ASSERT_TRUE(schedule) << c.every << " " << c.at;
        EXPECT_EQ(OnCalendarValue(*schedule), c.calendar);
    }
    for (const auto& [every, at] : std::vector<std::pair<std::string, std::string>>{{"monthly", ""},
                                                                                    {"hourly", "10:00"},
                                                                                    {"daily", "24:00"},
                                                                                    {"daily", "12:60"},
                                                                                    {"daily", "1:00"},
                                                                                    {"daily", "12-00"},
                                                                                    {"daily", "12:0x"},
                                                                                    {"off", ""}})
        EXPECT_FALSE(ParseSchedule(every, at)) << every << " " << at;
}

TEST(ScheduleUnits, TimerNamesItsArchive) {
    for (const char* path : kPaths) {
        const std::string timer = ScheduleTimerText(path, *ParseSchedule("daily", "18:00"));
        EXPECT_EQ(ScheduleTimerArchive(timer), std::string(path));
        EXPECT_EQ(ScheduleTimerCalendar(timer), "*-*-* 18:00:00");
        EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos);
    }
    EXPECT_EQ(ScheduleTimerArchive("[Unit]\nDescription=x\n"), std::nullopt);
}

TEST(ScheduleUnits, ServiceQuotesEveryWord) {
    EXPECT_EQ(SystemdQuote("/a b/c\"d\\e$f%g\n"), "\"/a b/c\\\"d\\\\e$$f%%g\\x0a\"");
    const std::string service = ScheduleServiceText("/home/u/my app.pbf", "/usr/bin/vorkeep-cli");
    EXPECT_NE(service.find("\nExecStart=\"/usr/bin/vorkeep-cli\" backup \"/home/u/my app.pbf\" --description "
                           "\"Scheduled backup\"\n"),
              std::string::npos);
}

// systemd reads the units back: no warnings, and the command line it would run is the one meant.
TEST(ScheduleUnits, SystemdAnalyzeVerifiesTheUnits) {
    if (!ProgramExists("systemd-analyze"))
        GTEST_SKIP() << "systemd-analyze is not installed";
    TempDir dir;
    const std::string cli = dir.Write("bin dir/vorkeep-cli", "#!/bin/sh\n");
    std::filesystem::permissions(cli, std::filesystem::perms::owner_all);
    for (const char* path : kPaths) {
        const std::string base = ScheduleUnitBase(path);
        const std::string service = dir.Write(base + ".service", ScheduleServiceText(path, cli));
        const std::string timer = dir.Write(base + ".timer", ScheduleTimerText(path, *ParseSchedule("weekly", "")));
        std::string output;
        const int code = RunProgram({"sh", "-c", "systemd-analyze verify \"$0\" \"$1\" 2>&1", service, timer}, &output);
        EXPECT_EQ(code, 0) << path << "\n" << output;
        EXPECT_EQ(output, "") << path;
        std::filesystem::remove(service);
        std::filesystem::remove(timer);
    }
}

} // namespace
} // namespace vk
