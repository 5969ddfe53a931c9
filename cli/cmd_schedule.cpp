// schedule: systemd user timers that back an archive up unattended.
#include "cli/commands.h"
#include "support/atomicfile.h"
#include "support/desktop_integration.h"
#include "support/errors.h"
#include "support/paths.h"
#include "support/run_program.h"
#include "support/schedule_units.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vk::cli {

namespace {

namespace fs = std::filesystem;

// The folder in which the systemd user manager looks for the user's own units.
std::string UnitFolder() {
    return XdgConfigHome() + "/systemd/user";
}

// The link that "systemctl enable" creates for a timer wanted by timers.target. List takes its
// presence as "enabled", which works without a running manager.
std::string WantsLink(const std::string& timer) {
    return UnitFolder() + "/timers.target.wants/" + timer;
}

// Returns an empty string when the file cannot be opened.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// show-environment changes nothing but needs an answer from the user manager, so exit code 0
// proves that one is running.
bool ManagerReachable() {
    return ProgramExists("systemctl") && RunProgram({"systemctl", "--user", "show-environment"}, nullptr, true) == 0;
}

bool Systemctl(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {"systemctl", "--user"};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv) == 0;
}

// Within single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& word) {
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int List() {
    std::error_code error;
    int count = 0;
    // With the error code a folder that is missing gives an empty loop instead of an exception,
    // and List reports no backups.
    for (const auto& entry : fs::directory_iterator(UnitFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScheduleUnitPrefix, 0) != 0 || entry.path().extension() != ".timer")
            continue;
        const std::string text = ReadText(entry.path());
        // Timers with the right prefix but no archive to be read from their text are passed over.
        const auto archive = ScheduleTimerArchive(text);
        if (!archive)
            continue;
        // symlink_status looks at the link itself, so a link whose target is gone still counts.
        const bool enabled = fs::exists(fs::symlink_status(WantsLink(name)));
        std::printf("%s\t%s\t%s\t%s\n", archive->c_str(), ScheduleTimerCalendar(text).c_str(),
                    enabled ? "enabled" : "not enabled", name.c_str());
        ++count;
    }
    if (count == 0)
        std::printf("No scheduled backups.\n");
    return 0;
}

int Off(const std::string& archive) {
    const std::string base = ScheduleUnitBase(archive), timer = base + ".timer";
    const fs::path folder = UnitFolder();
    // One of the two files is enough, so a schedule that was only partly removed can still be
    // cleaned up.
    if (!fs::exists(folder / timer) && !fs::exists(folder / (base + ".service")))
        throw Error("No backup of \"" + archive + "\" is scheduled.");
    const bool reachable = ManagerReachable();
    // Disabling comes before the files are deleted, because systemctl needs the unit file to know
    // what to undo.
    if (reachable)
        Systemctl({"disable", "--now", timer});
    std::error_code error;
    // Removed by hand as well, for the case that no manager could be reached. The error code lets
    // the later removals go on when a file is not there.
    fs::remove(WantsLink(timer), error);
    fs::remove(folder / timer, error);
    fs::remove(folder / (base + ".service"), error);
    // Makes the manager forget the units whose files are now gone.
    if (reachable)
        Systemctl({"daemon-reload"});
    std::printf("The scheduled backup of %s is removed.\n", archive.c_str());
    return 0;
}

int On(const std::string& archive, const TSchedule& schedule) {
    if (!fs::is_regular_file(archive))
        throw Error("\"" + archive + "\" is not an archive file.");
    // Both refusals come before anything is written, so a rejected schedule leaves no unit files
    // behind.
    if (const auto refusal = ScheduleRefusal(archive, ExePath()))
        throw Error(*refusal + ".");
    const std::string base = ScheduleUnitBase(archive), timer = base + ".timer";
    const std::string folder = UnitFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    WriteFileAtomically(folder + "/" + base + ".service", ScheduleServiceText(archive, ExePath()));
    WriteFileAtomically(folder + "/" + timer, ScheduleTimerText(archive, schedule));
    std::printf("%s backs up %s at %s.\n", timer.c_str(), archive.c_str(), OnCalendarValue(schedule).c_str());
    // The order matters: the manager must reload before it can enable a timer it has not read yet.
    // If a step fails, the files stay and the commands are shown; the exit code is 0 either way.
    if (ManagerReachable() && Systemctl({"daemon-reload"}) && Systemctl({"enable", "--now", timer})) {
        std::printf("The timer is enabled.\n");
        return 0;
    }
    std::printf("No systemd user manager answered. To enable the timer, run in your session:\n"
                "  systemctl --user daemon-reload\n"
                "  systemctl --user enable --now %s\n",
                ShellQuoted(timer).c_str());
    return 0;
}

} // namespace

int RunSchedule(const TArgs& args) {
    if (args.Flag("--list"))
        return List();
    // The unit names are derived from this path, so On and Off must see the same spelling:
    // /home/u/x/../a.pbf becomes /home/u/a.pbf. Symbolic links are not resolved.
    const std::string archive = fs::absolute(args.Positional()[0]).lexically_normal().string();
    const std::string& every = args.Positional()[1];
    if (every == "off") {
        if (args.Has("--at"))
            throw UsageError("--at goes with hourly, daily or weekly");
        // No check that the archive exists: the schedule of a deleted archive can still be
        // removed.
        return Off(archive);
    }
    std::string error;
    const std::optional<TSchedule> schedule = ParseSchedule(every, args.Value("--at"), &error);
    if (!schedule)
        throw UsageError(error);
    return On(archive, *schedule);
}

} // namespace vk::cli
