// Autostart and file type in the user's XDG folders, pointed at a temporary folder.
#include "support/desktop_entry.h"
#include "support/desktop_integration.h"
#include "support/errors.h"
#include "support/run_program.h"
#include "test_util.h"

#include <chrono>
#include <gtest/gtest.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace vk {
namespace {

// Gives each test its own XDG folders inside a temporary folder and puts the environment back
// afterwards. The variables belong to the whole process, so without this the tests would write
// into the real user's autostart and file type settings.
class DesktopIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything is changed. HOME is in the list although SetUp leaves it alone,
        // because one test unsets and replaces it.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "HOME"}) {
            const char* old = std::getenv(name);
            FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (FDir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (FDir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (FDir / "etc-xdg").c_str(), 1);
    }
    void TearDown() override {
        // A variable that did not exist before is removed again; setting it to an empty string
        // would leave the process in a different state.
        for (const auto& [name, value] : FSaved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(FDir / rel); }

    TempDir FDir;
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// The blank makes quoting necessary in each Exec line, and lets a test check that the path is not
// cut at it.
const std::string kExe = "/opt/my apps/vorkeep";

TEST_F(DesktopIntegration, AutostartWrittenReadBackAndRemoved) {
    EXPECT_FALSE(AutostartExists(TAutostartScope::User, kAutostartName));
    ASSERT_TRUE(SetAutostart(TAutostartScope::User, kAutostartName, ExecValue(kExe)));
    const std::string path = FDir / "config/autostart/kVorkeep.desktop";
    EXPECT_EQ(AutostartEntryPath(TAutostartScope::User, kAutostartName), path);
    const auto keys = ReadDesktopGroup(ReadFile(path));
    // The quotes are part of the stored value, since ReadDesktopGroup does not undo the quoting of
    // Exec; SplitExec does that.
    EXPECT_EQ(keys.at("Exec"), "\"/opt/my apps/vorkeep\"");
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_TRUE(AutostartExists(TAutostartScope::User, kAutostartName));

    ASSERT_TRUE(RemoveAutostart(TAutostartScope::User, kAutostartName));
    EXPECT_FALSE(Exists("config/autostart/kVorkeep.desktop"));
    EXPECT_FALSE(AutostartExists(TAutostartScope::User, kAutostartName));
    EXPECT_TRUE(RemoveAutostart(TAutostartScope::User, kAutostartName)); // nothing left to remove
}

// A desktop that switches an entry off writes Hidden=true into it: that is no autostart.
TEST_F(DesktopIntegration, HiddenEntryDoesNotCountAndIsReplacedBySet) {
    FDir.Write("config/autostart/kVorkeep.desktop", "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n");
    EXPECT_FALSE(AutostartExists(TAutostartScope::User, kAutostartName));
    ASSERT_TRUE(SetAutostart(TAutostartScope::User, kAutostartName, ExecValue(kExe)));
    EXPECT_TRUE(AutostartExists(TAutostartScope::User, kAutostartName));
}

TEST_F(DesktopIntegration, AutostartScopesAndFailures) {
    // The system folder follows XDG_CONFIG_DIRS, which SetUp points into the temporary folder. It
    // is only asked for here; nothing is written to it.
    EXPECT_EQ(AutostartFolder(TAutostartScope::System), FDir / "etc-xdg/autostart");
    EXPECT_FALSE(Exists("config/autostart"));
    // A file where the folder should be: nothing can be written there.
    FDir.Write("config/autostart", "");
    // A folder that cannot be created is reported by the return value, not by an exception, so
    // callers have to look at the result.
    EXPECT_FALSE(SetAutostart(TAutostartScope::User, kAutostartName, ExecValue(kExe)));
    EXPECT_FALSE(AutostartExists(TAutostartScope::User, kAutostartName));
}

// cron and some service managers start programs without HOME: the password database knows it.
TEST_F(DesktopIntegration, FoldersWithoutHomeComeFromThePasswordDatabase) {
    // The entry points to storage owned by the C library, so it is not freed here.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    // An unset HOME and an empty one must both lead to the password database. Taking the empty one
    // literally would give "/.config" at the root of the file system.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        home ? ::setenv("HOME", home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(XdgConfigHome(), std::string(entry->pw_dir) + "/.config");
        EXPECT_EQ(XdgDataHome(), std::string(entry->pw_dir) + "/.local/share");
    }
    ::setenv("HOME", "/home/elsewhere", 1);
    // A HOME that is set wins over the database, and the folder need not exist for the path to be
    // formed.
    EXPECT_EQ(XdgConfigHome(), "/home/elsewhere/.config");
}

// A path no desktop entry can name is refused before anything is written.
TEST_F(DesktopIntegration, RegisteringAPathThatIsNotUtf8WritesNothing) {
    EXPECT_THROW(RegisterFileType("pbf", "/opt/caf\xe9/vorkeep"), Error);
    // Neither folder may even be created, so the path has to be checked before the first write and
    // not when the Exec line is put together halfway through.
    EXPECT_FALSE(Exists("data"));
    EXPECT_FALSE(Exists("config"));
}

TEST_F(DesktopIntegration, FileTypeRegisteredForThisExecutableOnly) {
    EXPECT_FALSE(IsFileTypeRegistered("pbf", kExe));
    RegisterFileType("pbf", kExe);
    EXPECT_TRUE(IsFileTypeRegistered("pbf", kExe));
    // A longer path with the same beginning and, below, the part before the blank: the whole
    // program path must be compared after the quoting is undone, not a prefix or the first piece
    // of raw text.
    EXPECT_FALSE(IsFileTypeRegistered("pbf", "/opt/my apps/vorkeep2"));
    EXPECT_FALSE(IsFileTypeRegistered("pbf", "/opt/my"));

    const std::string entry = FDir / "data/applications/vorkeep-pbffile.desktop";
    const auto keys = ReadDesktopGroup(ReadFile(entry));
    EXPECT_EQ(keys.at("Exec"), "\"/opt/my apps/vorkeep\" %f");
    EXPECT_EQ(keys.at("MimeType"), "application/x-vorkeep-pbf;");
    const std::string package = ReadFile(FDir / "data/mime/packages/vorkeep-pbffile.xml");
    // The type is recognised both by the file name's ending and by the three letters at the start
    // of the content.
    EXPECT_NE(package.find("<glob pattern=\"*.pbf\"/>"), std::string::npos);
    EXPECT_NE(package.find("<match type=\"string\" offset=\"0\" value=\"PBF\"/>"), std::string::npos);
    // The search text spans the header and the next line, so it also proves that the default
    // stands directly in its group.
    EXPECT_NE(ReadFile(FDir / "config/mimeapps.list")
                  .find("[Default Applications]\napplication/x-vorkeep-pbf=vorkeep-pbffile.desktop;\n"),
              std::string::npos);
    // An entry the desktop has switched off registers nothing.
    FDir.Write("data/applications/vorkeep-pbffile.desktop", ReadFile(entry) + "Hidden=true\n");
    EXPECT_FALSE(IsFileTypeRegistered("pbf", kExe));
}

TEST_F(DesktopIntegration, UnregisterRemovesOnlyWhatNamesThisExecutable) {
    // Someone else's default is there first, so the last check can show that removal leaves it
    // byte for byte and takes away the groups that registering added.
    FDir.Write("config/mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop;\n");
    RegisterFileType("pbf", kExe);

    // The entry's file name does not depend on the executable, so both copies of the program share
    // it. Unregistering must compare the path in the entry before it deletes, or one copy would
    // remove the registration of the other.
    UnregisterFileType("pbf", "/usr/bin/vorkeep"); // another copy of the program
    EXPECT_TRUE(IsFileTypeRegistered("pbf", kExe));
    EXPECT_TRUE(Exists("data/mime/packages/vorkeep-pbffile.xml"));

    UnregisterFileType("pbf", kExe);
    EXPECT_FALSE(IsFileTypeRegistered("pbf", kExe));
    EXPECT_FALSE(Exists("data/applications/vorkeep-pbffile.desktop"));
    EXPECT_FALSE(Exists("data/mime/packages/vorkeep-pbffile.xml"));
    EXPECT_EQ(ReadFile(FDir / "config/mimeapps.list"), "[Default Applications]\ntext/plain=gedit.desktop;\n");
}

// Works on the text of mimeapps.list alone, without files. Adding a default puts the id first in
// both groups and keeps other programs behind it; taking it away removes just that id.
TEST(MimeApps, DefaultPutFirstAndTakenAwayAlone) {
    const std::string type = "application/x-vorkeep-pbf", id = "vorkeep-pbffile.desktop";
    EXPECT_EQ(MimeAppsWithDefault("", type, id),
              "[Default Applications]\n" + type + "=" + id + ";\n\n[Added Associations]\n" + type + "=" + id + ";\n");
    // The groups come in the opposite order, one key has blanks around its equals sign, and the id
    // is already listed, but second.
    const std::string other = "[Added Associations]\n" + type + "=other.desktop;\n\n[Default Applications]\n" +
                              "text/plain=gedit.desktop;\n" + type + " = other.desktop;" + id + ";\n\n";
    const std::string with = MimeAppsWithDefault(other, type, id);
    // The id moves to the front and is not listed twice: "other.desktop;id;" becomes
    // "id;other.desktop;". The order of the groups and the foreign key stay as they were.
    EXPECT_EQ(with, "[Added Associations]\n" + type + "=" + id + ";other.desktop;\n\n[Default Applications]\n" +
                        "text/plain=gedit.desktop;\n" + type + "=" + id + ";other.desktop;\n\n");
    // The key itself stays here because other.desktop is still in its list.
    EXPECT_EQ(MimeAppsWithoutDefault(with, type, id), "[Added Associations]\n" + type +
                                                          "=other.desktop;\n\n[Default Applications]\n" +
                                                          "text/plain=gedit.desktop;\n" + type + "=other.desktop;\n\n");
    // A key added to an existing group goes before the blank line that ends it.
    EXPECT_EQ(MimeAppsWithDefault("[Default Applications]\na/b=c;\n\n[X]\n", type, id),
              "[Default Applications]\na/b=c;\n" + type + "=" + id + ";\n\n[X]\n\n[Added Associations]\n" + type + "=" +
                  id + ";\n");
    // A group left without keys goes, with the blank line before it.
    EXPECT_EQ(MimeAppsWithoutDefault("[A]\nx=y;\n\n[Default Applications]\n" + type + "=" + id + ";\n", type, id),
              "[A]\nx=y;\n");
}

// The desktop's own tools read what the program writes.
TEST_F(DesktopIntegration, DesktopToolsAcceptTheEntriesAndFindTheType) {
    for (const char* tool : {"desktop-file-validate", "xdg-mime", "update-mime-database"})
        if (!ProgramExists(tool))
            GTEST_SKIP() << tool << " is not installed";
    // The second path brings together a blank, a quote, a backtick, a dollar sign, a backslash and
    // a percent sign, so the shell form and both escaping layers are needed at once.
    for (const std::string& exe : {kExe, std::string("/opt/q\"uo`te$/back\\slash 100%/vorkeep")}) {
        ASSERT_TRUE(SetAutostart(TAutostartScope::User, kAutostartName, ExecValue(exe)));
        // The second round replaces the entry of the first, because the entry's path depends on
        // the file type and not on the executable.
        RegisterFileType("pbf", exe);
        for (const std::string& entry :
             {AutostartEntryPath(TAutostartScope::User, kAutostartName), FileTypeEntryPath("pbf")}) {
            std::string output;
            EXPECT_EQ(RunProgram({"desktop-file-validate", entry}, &output), 0) << entry << "\n" << ReadFile(entry);
            // The validator may print warnings and still return 0, so its output has to be empty
            // as well.
            EXPECT_EQ(output, "") << exe;
        }
        EXPECT_TRUE(IsFileTypeRegistered("pbf", exe));
    }
    // Both the ending and the first three bytes match the registered type.
    const std::string archive = FDir.Write("some.pbf", "PBF\x01 rest of an archive");
    std::string type, app;
    EXPECT_EQ(RunProgram({"xdg-mime", "query", "filetype", archive}, &type), 0);
    EXPECT_EQ(type, "application/x-vorkeep-pbf\n");
    // This answer depends on the default written to mimeapps.list, while the query before it
    // depends on the MIME package.
    EXPECT_EQ(RunProgram({"xdg-mime", "query", "default", "application/x-vorkeep-pbf"}, &app), 0);
    EXPECT_EQ(app, "vorkeep-pbffile.desktop\n");
}

// GLib starts what the entries name: the autostart entry alone, the file type's entry with one
// file, the menu entry with two. Each program is a script that writes down how it was started.
TEST_F(DesktopIntegration, GioLaunchStartsTheProgramOfEveryEntry) {
    if (!ProgramExists("gio"))
        GTEST_SKIP() << "gio is not installed";
    // A blank, a percent sign and an apostrophe in the file names show that arguments reach the
    // program unchanged through the shell form too.
    const std::string files[] = {FDir.Write("one 100%.pbf", "PBF"), FDir.Write("two's.pbf", "PBF")};
    // The last two names contain a slash and so make two nested folders. "%f%%" inside a path must
    // be taken as plain text and not be replaced by a file.
    for (const char* folder : {"plain", "100%", "a %f%%/b=c $x", "q\"uo`te'/back\\slash 50%"}) {
        const std::string marker = FDir / "ran", rel = std::string("bin/") + folder + "/vorkeep";
        const std::string exe = FDir / rel.c_str();
        // The script writes its own path and each argument on a line of its own. It writes to a
        // second name and then renames it, so the marker appears only when complete and the
        // waiting loop cannot read half of it.
        FDir.Write(rel, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >'" + marker + ".new' && mv '" + marker + ".new' '" +
                            marker + "'\n");
        // A freshly written file is not executable, and the launch would fail without this.
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
        ASSERT_TRUE(SetAutostart(TAutostartScope::User, kAutostartName, ExecValue(exe)));
        RegisterFileType("pbf", exe);
        // The menu entry is just written to the temporary folder and launched by its path; it is
        // not installed.
        const std::string menu = FDir.Write("menu.desktop", MenuEntryText("pbf", exe));
        const struct {
            std::string entry;
            std::vector<std::string> files;
        } launches[] = {
            {AutostartEntryPath(TAutostartScope::User, kAutostartName), {}},
            {FileTypeEntryPath("pbf"), {files[0]}},
            {menu, {files[0], files[1]}},
        };
        for (const auto& launch : launches) {
            // The marker of the previous launch would end the wait at once and be read as the
            // result of this one.
            std::filesystem::remove(marker);
            std::vector<std::string> argv = {"gio", "launch", launch.entry};
            argv.insert(argv.end(), launch.files.begin(), launch.files.end());
            std::string output;
            EXPECT_EQ(RunProgram(argv, &output), 0) << output;
            // gio returns once the program is started; give it time to write.
            for (int wait = 0; wait < 200 && !std::filesystem::exists(marker); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The wait ends after at most 200 rounds of 50 ms, about ten seconds. If the marker is
            // still absent then, the comparison below fails with "(not started)" and does not try
            // to read a file that is not there.
            std::string expected = exe + "\n";
            for (const std::string& file : launch.files)
                expected += file + "\n";
            EXPECT_EQ(std::filesystem::exists(marker) ? ReadFile(marker) : "(not started)", expected)
                << launch.entry << "\n"
                << ReadFile(launch.entry);
        }
    }
}

} // namespace
} // namespace vk
