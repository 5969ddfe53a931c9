// Symbolic links, special files and private files: what a backup stores of them, and how a
// restore, the mount and the history search give them back.

#include "archive/folder_scan.h"
#include "archive/history_grep.h"
#include "archive/mount_fs.h"
#include "archive/restore_file.h"
#include "archive/restore_run.h"
#include "archive_util.h"
#include "support/daycount.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace vk {
namespace {

constexpr std::time_t kLinkDate = 1650000000;
constexpr const char* kBackslashReason = "the name holds a backslash, which the archive cannot store";
constexpr const char* kLineBreakReason = "the name holds a line break, which the archive cannot store";

// readlink writes no closing zero, so the string is built from the returned length. The text for a
// failure shows up in the test's message in place of a target.
std::string LinkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? "(not a link)" : std::string(buffer, static_cast<std::size_t>(n));
}

// Looks at the link itself, not at what it leads to. A missing path gives mode 0, which is neither
// a link nor a regular file, so type checks on it fail.
struct stat LStat(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        st.st_mode = 0;
    return st;
}

void MakeLink(const std::string& target, const std::string& path, std::time_t date = kLinkDate) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    // Without AT_SYMLINK_NOFOLLOW the call would date the link's target, and fail for a link that
    // leads nowhere.
    const timespec times[2] = {{date, 0}, {date, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A socket file, as a program leaves it behind.
void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero of the cleared address remains behind the path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    // bind is what creates the file; closing the descriptor does not remove it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// With either way of telling changed files (param: compare by hash).
class LinkBackup : public ArchiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkBackup, LinksAreStoredAsLinksAndSpecialFilesAreSkipped) {
    Create(GetParam());
    Put("target.txt", "t");
    Put("sub/inner.txt", "i");
    // Reachable from the project only through "outlink". A backup that entered linked folders
    // would list secret.txt among its names.
    FDir.Write("outside/secret.txt", "not in the project");
    MakeLink("target.txt", Project() + "filelink");
    MakeLink("sub", Project() + "dirlink");
    MakeLink(FDir / "outside", Project() + "outlink");
    // Has no target at all, so only a look at the link itself can find it.
    MakeLink("nowhere", Project() + "dangling");
    MakeLink("target.txt", Project() + ".hidden");
    ASSERT_EQ(::mkfifo((Project() + "pipe").c_str(), 0600), 0);
    MakeSocket(Project() + "sock");
    // Only root makes devices; elsewhere the case is left out.
    const bool device = ::mknod((Project() + "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    // Stored names use the backslash between folders, as in "sub\\inner.txt", so this one would
    // read as a file "slash" in a folder "back".
    Put("back\\slash", "b");
    Put("line\nbreak", "l");
    Put("cr\rname", "c");

    EXPECT_EQ(Backup(), TBackupResult::Written);

    const struct {
        const char* Name;
        // For a link this is the target as text, exactly as given to symlink.
        std::string Content;
        std::int32_t Attributes;
    } stored[] = {
        {"target.txt", "t", faArchive},
        {"sub\\inner.txt", "i", faArchive},
        {"filelink", "target.txt", faArchive | faSymLink},
        {"dirlink", "sub", faArchive | faSymLink},
        {"outlink", FDir / "outside", faArchive | faSymLink},
        {"dangling", "nowhere", faArchive | faSymLink},
        {".hidden", "target.txt", faArchive | faSymLink | faHidden},
    };
    std::vector<std::string> expectedNames;
    for (const auto& s : stored)
        expectedNames.push_back(s.Name);
    // Both lists are sorted, so the order in which the backup met the files plays no part.
    std::sort(expectedNames.begin(), expectedNames.end());
    auto names = Names(0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expectedNames) << "folders behind links are not entered";
    for (const auto& s : stored) {
        SCOPED_TRACE(s.Name);
        const auto file = pbf->FindStoredFile(0, s.Name);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(pbf->ReadContent(*file), s.Content);
        EXPECT_EQ(file->Attributes, s.Attributes);
        // A link's size is the length of its target text: 10 for "target.txt".
        EXPECT_EQ(file->Size, static_cast<std::int32_t>(s.Content.size()));
        if (file->Attributes & faSymLink) {
            EXPECT_EQ(file->FileDate, FileTimeToDayCount(kLinkDate)) << "the link's own date";
        }
    }

    // Keyed by path, so the order of the report does not matter while each reason is still
    // compared word for word.
    std::map<std::string, std::string> unreadable;
    for (const TLeftOutFile& file : Report.Unreadable)
        unreadable[file.Path] = file.Reason;
    EXPECT_EQ(unreadable, (std::map<std::string, std::string>{{"back\\slash", kBackslashReason},
                                                              {"cr\rname", kLineBreakReason},
                                                              {"line\nbreak", kLineBreakReason}}));
    std::map<std::string, std::string> skipped;
    for (const TSkippedFile& file : Report.Skipped)
        skipped[file.Path] = file.Kind;
    std::map<std::string, std::string> expectedSkipped{{"pipe", "FIFO"}, {"sock", "socket"}};
    if (device)
        expectedSkipped["null"] = "device";
    EXPECT_EQ(skipped, expectedSkipped);

    // An unchanged link is found unchanged; one pointed elsewhere is stored again.
    EXPECT_EQ(Backup(), TBackupResult::NothingNew);
    // symlink refuses a path that exists, so the old link has to go first. The new date, 100
    // seconds later, gives the comparison by date a change to see.
    ASSERT_EQ(::unlink((Project() + "filelink").c_str()), 0);
    MakeLink("sub/inner.txt", Project() + "filelink", kLinkDate + 100);
    EXPECT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(Content(1, "filelink"), "sub/inner.txt");
    // Only the changed link counts as new in the second point; the other files are carried over.
    EXPECT_EQ(pbf->PointNewCount(1), 1);
}

TEST_P(LinkBackup, LinkInsideAFolderAndOnlyLinksAndSpecialFiles) {
    Create(GetParam());
    // The project holds no regular file at all, and one link must be enough for a restore point to
    // be written.
    std::filesystem::create_directories(Project() + "a/b");
    // The target does not exist. It has to come back with its leading "../../", neither resolved
    // nor shortened.
    MakeLink("../../elsewhere", Project() + "a/b/up");
    ASSERT_EQ(::mkfifo((Project() + "a/pipe").c_str(), 0600), 0);
    EXPECT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(Names(0), std::vector<std::string>{"a\\b\\up"});
    EXPECT_EQ(Content(0, "a\\b\\up"), "../../elsewhere");
    EXPECT_TRUE(Report.Unreadable.empty());
    // Reports name files with the slash of the file system, while names in the archive use the
    // backslash.
    EXPECT_EQ(SkippedPaths(Report), TStringList{"a/pipe"});
}

INSTANTIATE_TEST_SUITE_P(ByHashAndByDate, LinkBackup, ::testing::Bool());

// The private attribute: set when neither group nor others may read the file.
TEST(PrivateAttribute, FollowsTheGroupAndOtherReadBits) {
    const struct {
        mode_t Mode;
        std::int32_t Attributes;
    } cases[] = {
        {0600, faArchive | faPrivate},
        {0700, faArchive | faPrivate | faExecutable},
        {0400, faArchive | faPrivate | faReadOnly},
        {0620, faArchive | faPrivate}, // group may write, not read
        {0640, faArchive},
        {0604, faArchive},
        {0644, faArchive},
    };
    // Only a name and a mode go in, so no file is needed. "f" has no leading dot, which would add
    // faHidden.
    for (const auto& c : cases)
        EXPECT_EQ(FileAttributes("f", S_IFREG | c.Mode), c.Attributes) << std::oct << c.Mode;
    // Mode 0777 on a regular file would bring faExecutable; for a link it must bring nothing.
    EXPECT_EQ(FileAttributes("l", S_IFLNK | 0777), faArchive | faSymLink) << "a link has no modes of its own";
}

// A new file's mode, for the restore and the mount alike.
TEST(PrivateAttribute, NewFileModeIgnoresTheUmaskForPrivateFiles) {
    const struct {
        std::int32_t Attributes;
        mode_t Umask;
        // Without faPrivate the umask is taken from 0666, or from 0777 for an executable: 0777
        // less 002 is 0775. With it the mode is fixed, so a umask of 000 still gives 0600.
        mode_t Mode;
    } cases[] = {
        {faArchive | faPrivate, 000, 0600},
        {faArchive | faPrivate | faExecutable, 000, 0700},
        {faArchive | faPrivate | faReadOnly, 000, 0400},
        {faArchive | faPrivate, 077, 0600},
        {faArchive | faPrivate | faExecutable, 022, 0700},
        {faArchive, 000, 0666},
        {faArchive, 022, 0644},
        {faArchive | faExecutable, 002, 0775},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewFileMode(c.Attributes, c.Umask), c.Mode) << std::oct << c.Attributes << " " << c.Umask;
        // Must equal the mode a restore would give, so that a file looks the same in the mount and
        // on disk.
        EXPECT_EQ(MountedFileMode(c.Attributes, c.Umask), c.Mode) << std::oct << c.Attributes << " " << c.Umask;
    }
}

// The fixture written by tests/data/make_fixtures.py: notes.txt, the links "latest" (to
// notes.txt) and "src\up" (to ../outside/dir), the private .env and the private executable
// deploy.sh.
class LinkFixture : public ::testing::Test {
protected:
    // Each test works on its own copy in the temporary folder. NoFolder is the expected answer
    // here, and the archive can be read after it.
    void SetUp() override {
        const std::string path = FDir / "links.pbf";
        std::filesystem::copy_file(FixturePath("LinksAndPrivate1Point.pbf"), path);
        pbf = std::make_unique<TPBF>(path);
        ASSERT_EQ(pbf->Open(), TOpenResult::NoFolder);
        files = pbf->EffectiveList(0, true).Files();
    }

    // Restores every file of the restore point, overwriting what is there.
    void RestoreAll(const std::string& out, bool run) {
        // The same files go through either of two paths, one call per file or one restore run.
        // Tests that take run as a parameter expect the same result from both.
        if (!run) {
            for (const TEffectiveFile& f : files)
                ExtractInto(*pbf, out, f, true);
            return;
        }
        TProgress progress;
        const TRestoreOptions overwrite{true, TOverwriteChoice::OverwriteAll};
        ASSERT_TRUE(RestoreFiles(*pbf, files, out, overwrite, progress, nullptr, nullptr, nullptr).Succeeded());
    }

    // Members are destroyed in reverse order, so the archive object goes before the folder that
    // holds its file.
    TempDir FDir;
    std::unique_ptr<TPBF> pbf;
    std::vector<TEffectiveFile> files;
};

TEST_F(LinkFixture, AttributesAreReadAsStored) {
    std::map<std::string, std::int32_t> attributes;
    for (const TEffectiveFile& f : files)
        attributes[f.Name] = f.Attributes;
    EXPECT_EQ(attributes, (std::map<std::string, std::int32_t>{{"notes.txt", faArchive},
                                                               {"latest", faArchive | faSymLink},
                                                               {"src\\up", faArchive | faSymLink},
                                                               {".env", faArchive | faHidden | faPrivate},
                                                               {"deploy.sh", faArchive | faPrivate | faExecutable}}));
}

// Whatever is at a link's place is replaced by the link; nothing is written through a link.
TEST_F(LinkFixture, LinksAreRestoredAsLinksOverWhateverIsThere) {
    // What stands at each restored name beforehand. The two outside targets tell whether a restore
    // wrote through a link instead of replacing it.
    enum class TAt { Nothing, File, LinkToOutsideFile, LinkToOutsideFolder };
    const struct {
        const char* Label;
        TAt At;
    } cases[] = {
        {"empty target", TAt::Nothing},
        {"a file there", TAt::File},
        {"a link to a file outside", TAt::LinkToOutsideFile},
        {"a link to a folder outside", TAt::LinkToOutsideFolder},
    };
    const std::string victim = FDir.Write("victim.txt", "victim");
    std::filesystem::create_directories(FDir / "victimdir");
    // Gives each of the eight combinations an output folder of its own, out0 to out7, so nothing
    // is left over from the one before.
    int n = 0;
    for (const auto& c : cases) {
        for (const bool run : {true, false}) {
            SCOPED_TRACE(std::string(c.Label) + (run ? ", restore run" : ", single files"));
            const std::string out = FDir / ("out" + std::to_string(n++) + "/");
            // In the empty case not even the output folder exists, so the restore has to create it
            // and "src" itself.
            if (c.At != TAt::Nothing)
                std::filesystem::create_directories(out + "src");
            // notes.txt is a regular file, so in the link cases it also shows that a plain file
            // replaces a link found in its place.
            for (const char* name : {"latest", "notes.txt", "src/up"}) {
                const std::string place = out + name;
                if (c.At == TAt::File)
                    FDir.Write(place.substr(FDir.Path().size()), "existing");
                else if (c.At == TAt::LinkToOutsideFile)
                    MakeLink(victim, place);
                else if (c.At == TAt::LinkToOutsideFolder)
                    MakeLink(FDir / "victimdir", place);
            }
            RestoreAll(out, run);

            EXPECT_TRUE(S_ISLNK(LStat(out + "latest").st_mode));
            EXPECT_EQ(LinkTarget(out + "latest"), "notes.txt");
            // Read from the link itself. Following it would give the date of notes.txt.
            EXPECT_EQ(LStat(out + "latest").st_mtime, DayCountToFileTime(44999.0)) << "the link's own date";
            EXPECT_EQ(LinkTarget(out + "src/up"), "../outside/dir");
            EXPECT_TRUE(S_ISREG(LStat(out + "notes.txt").st_mode));
            EXPECT_EQ(ReadFile(out + "notes.txt"), "notes");
            // Opening "latest" follows its relative target, which works only if notes.txt was
            // restored beside it.
            EXPECT_EQ(ReadFile(out + "latest"), "notes") << "the restored link leads to the restored file";
            // Would hold restored text if any of the three names had been written through its
            // link.
            EXPECT_EQ(ReadFile(victim), "victim");
            EXPECT_TRUE(std::filesystem::is_empty(FDir / "victimdir"));
            std::size_t entries = 0;
            for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out))
                ++entries;
            // The five are notes.txt, latest, src, .env and deploy.sh. The iterator does not go
            // into folders, so "src" counts once.
            EXPECT_EQ(entries, 5u) << "no temporary names are left";
        }
    }
}

// A private file restored new gets no group or other permission whatever the umask; an
// existing file keeps its bits.
TEST_F(LinkFixture, PrivateFilesStayPrivate) {
    // Set explicitly, since the expected 0644 for notes.txt is 0666 less this umask and would
    // otherwise depend on who runs the test.
    const UmaskScope umask(022);
    for (const bool run : {true, false}) {
        SCOPED_TRACE(run ? "restore run" : "single files");
        const std::string out = FDir / (run ? "run/" : "single/");
        RestoreAll(out, run);
        // The mask drops the file type from st_mode and leaves the permission bits.
        EXPECT_EQ(LStat(out + ".env").st_mode & 07777, 0600u);
        EXPECT_EQ(LStat(out + "deploy.sh").st_mode & 07777, 0700u);
        EXPECT_EQ(LStat(out + "notes.txt").st_mode & 07777, 0644u);

        // Over existing files the bits stay as they are, the private one's too.
        for (const char* name : {".env", "notes.txt"})
            ASSERT_EQ(::chmod((out + name).c_str(), 0664), 0);
        RestoreAll(out, run);
        EXPECT_EQ(LStat(out + ".env").st_mode & 07777, 0664u);
        EXPECT_EQ(LStat(out + "notes.txt").st_mode & 07777, 0664u);
    }
}

TEST_F(LinkFixture, MountShowsLinksAsLinksAndPrivateModes) {
    // The private modes must be the same under both umasks, while notes.txt goes from 0666 to
    // 0644.
    for (const std::uint32_t umask : {000u, 022u}) {
        SCOPED_TRACE(umask);
        // The mount takes ownership of its reader, so it gets one of its own and the fixture's
        // archive stays usable.
        auto reader = std::make_unique<TPBF>(FDir / "links.pbf");
        ASSERT_EQ(reader->Open(true), TOpenResult::NoFolder);
        TMountOptions options;
        options.Umask = umask;
        TMountFs fs(std::move(reader), options);
        const std::string point = "/" + fs.PointFolders().at(0) + "/";
        const struct {
            const char* Path;
            TMountKind Kind;
            std::uint32_t Mode;
            // For a link, the length of its target: 9 for "notes.txt" and 14 for "../outside/dir".
            std::int64_t Size;
        } cases[] = {
            {"latest", TMountKind::Link, 0777, 9},
            {"src/up", TMountKind::Link, 0777, 14},
            {".env", TMountKind::File, 0600, 6},
            {"deploy.sh", TMountKind::File, 0700, 10},
            {"notes.txt", TMountKind::File, 0666 & ~umask, 5},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Path);
            TMountAttr attr;
            // The calls return 0 or a negative errno value. A failure ends the test here, before
            // attr is compared.
            ASSERT_EQ(fs.GetAttr(point + c.Path, attr), 0);
            EXPECT_EQ(attr.Kind, c.Kind);
            EXPECT_EQ(attr.Mode, c.Mode);
            EXPECT_EQ(attr.Size, c.Size);
        }
        std::string target;
        EXPECT_EQ(fs.ReadLink(point + "latest", target), 0);
        EXPECT_EQ(target, "notes.txt");
        EXPECT_EQ(fs.ReadLink(point + "src/up", target), 0);
        EXPECT_EQ(target, "../outside/dir");
        // The same answer as readlink gives for a path that is not a link.
        EXPECT_EQ(fs.ReadLink(point + "notes.txt", target), -EINVAL);
        std::uint64_t handle = 0;
        EXPECT_EQ(fs.Open(point + "latest", handle), -ELOOP) << "a link is never opened as a file";
        std::vector<TMountEntry> entries;
        // The folder listing carries attributes of its own, and these have to show the link as a
        // link just as GetAttr does.
        ASSERT_EQ(fs.ReadDir(point, entries), 0);
        const auto latest =
            std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.Name == "latest"; });
        // Must come before the iterator is used, since a missing entry would leave it at the end.
        ASSERT_NE(latest, entries.end());
        EXPECT_EQ(latest->Attr.Kind, TMountKind::Link);
    }
}

// A link's content is a name, not text of the project: the search leaves it out.
TEST_F(LinkFixture, GrepSkipsLinks) {
    // The word is in the text of notes.txt and also in the target stored for "latest", so a search
    // that read links would report both.
    const TLineRegex regex("notes");
    // Once for the single restore point and once across all versions, since both must leave links
    // out.
    for (const int point : {0, TGrepScope::kAllVersions}) {
        SCOPED_TRACE(point);
        TGrepScope scope;
        scope.Point = point;
        std::vector<std::string> found;
        GrepArchive(*pbf, regex, scope, [&](const TGrepHit& hit) { found.emplace_back(hit.Name); });
        EXPECT_EQ(found, std::vector<std::string>{"notes.txt"});
    }
}

} // namespace
} // namespace vk
