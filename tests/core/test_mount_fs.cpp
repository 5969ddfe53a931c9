/*
 * Checks a read-only file system view of a backup archive, in which each restore point is a
 * folder. The fixture's pbf writes the archive and serves as the reference, while fs reads the
 * same file through an object of its own, so a test can change or damage the archive behind a live
 * mount. Most tests call MakeHistory, then Mount, then compare what fs returns with Expected or
 * with literal values. Failures come back as negative errno values, and messages passed to OnError
 * collect in errors.
 */
#include "archive/journal.h"
#include "archive/mount_fs.h"
#include "archive_util.h"
#include "support/daycount.h"
#include "support/errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace vk {
namespace {

// Files of the first restore point carry kDate0 and those changed later carry kDate1, so a
// modification time tells which version an entry shows.
constexpr std::time_t kDate0 = 1650000000;
constexpr std::time_t kDate1 = 1660000000;

// Text that packs well, in lines that differ.
std::string Lines(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += "row " + std::to_string(random() % 100000) + " of the table\n";
    text.resize(size);
    return text;
}

// For folders whose listing order a test does not want to depend on.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class MountFsTest : public ArchiveTest {
protected:
    // Three restore points: the first stores everything, the second changes a.txt, deletes
    // src/lib/x.h and adds doc/new.md, the third changes the large text only.
    void MakeHistory(std::uint8_t compression = kCompressionZlib) {
        Create(true, compression);
        Put("a.txt", "alpha\n", kDate0);
        Put("src/main.c", "int main() { return 0; }\n", kDate0);
        Put("src/lib/x.h", "#define X 1\n", kDate0);
        Put("empty", "", kDate0);
        Put("big.txt", Lines(3 << 20, 1), kDate0);
        // Random bytes hardly pack at all, which sets this file apart from big.txt, whose repeated
        // words do.
        Put("noise.bin", RandomBytes((2 << 20) + 12345, 2), kDate0);
        // The mode is changed before the first backup, so the read-only attribute is part of every
        // restore point.
        const std::string locked = Put("locked.txt", "read only", kDate0);
        ::chmod(locked.c_str(), 0444);
        ASSERT_EQ(Backup("first", {1, 0, 0, 1}), TBackupResult::Written);
        Put("a.txt", "alpha changed\n", kDate1);
        Remove("src/lib/x.h");
        Put("doc/new.md", "# New\n", kDate1);
        ASSERT_EQ(Backup("second", {1, 0, 0, 2}), TBackupResult::Written);
        Put("big.txt", Lines((5 << 20) + 7, 3), kDate1);
        ASSERT_EQ(Backup("third", {2, 0, 0, 0}), TBackupResult::Written);
    }

    // Mounts the archive as the command does: a second object, open for reading only.
    void Mount(TMountOptions options = {}) {
        // The reader is moved into fs, which owns it from then on; resetting fs also closes this
        // second view of the archive. Calling Mount again replaces the earlier mount.
        auto reader = std::make_unique<TPBF>(ArchivePath());
        ASSERT_EQ(reader->Open(true), TOpenResult::Ok);
        fs = std::make_unique<TMountFs>(std::move(reader), options);
        fs->OnError = [this](const std::string& message) { errors.push_back(message); };
    }

    std::vector<std::string> List(const std::string& path) {
        std::vector<TMountEntry> entries;
        // EXPECT is used because gtest's ASSERT macros work only in functions that return void.
        // After a failure the helper goes on and returns what it has.
        EXPECT_EQ(fs->ReadDir(path, entries), 0) << path;
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e.Name);
        return names;
    }

    TMountAttr Attr(const std::string& path) {
        TMountAttr attr;
        EXPECT_EQ(fs->GetAttr(path, attr), 0) << path;
        return attr;
    }

    // Every file of every restore point: its path in the mount and its restored bytes.
    std::map<std::string, std::string> Expected() {
        // Contents come from pbf, not from the mount, so the two ways of reading check each other.
        // Only the folder names are taken from fs, which is why Mount has to come first and pbf
        // must still be open.
        std::map<std::string, std::string> files;
        for (int p = 0; p < pbf->PointCount(); ++p) {
            effective = pbf->EffectiveList(p, true);
            for (const auto& f : effective.Files()) {
                std::string name = f.Name;
                std::replace(name.begin(), name.end(), '\\', '/');
                files["/" + fs->PointFolders()[static_cast<std::size_t>(p)] + "/" + name] = pbf->ReadContent(f);
            }
        }
        return files;
    }

    std::uint64_t OpenFile(const std::string& path) {
        std::uint64_t handle = 0;
        EXPECT_EQ(fs->Open(path, handle), 0) << path;
        return handle;
    }

    std::string Read(std::uint64_t handle, std::int64_t offset, std::size_t size) {
        std::string out(size, '\0');
        const long got = fs->Read(handle, out.data(), size, offset);
        EXPECT_GE(got, 0);
        // Cuts the buffer to the bytes really read, so a read across the end of a file gives a
        // shorter string. An error code is negative and gives an empty one.
        out.resize(static_cast<std::size_t>(std::max(0L, got)));
        return out;
    }

    std::unique_ptr<TMountFs> fs;
    std::vector<std::string> errors;
};

TEST_F(MountFsTest, TopFolderHoldsOneFolderPerRestorePointAndLatest) {
    MakeHistory();
    Mount();
    // This list is not sorted first: restore points must come in their own order, with the link
    // last.
    EXPECT_EQ(List("/"), (std::vector<std::string>{"0000 1.0.0.1", "0001 1.0.0.2", "0002 2.0.0.0", "latest"}));
    std::string target;
    ASSERT_EQ(fs->ReadLink("/latest", target), 0);
    EXPECT_EQ(target, "0002 2.0.0.0");
    EXPECT_EQ(Attr("/latest").Kind, TMountKind::Link);
    EXPECT_EQ(Attr("/latest").Size, 12);
    EXPECT_EQ(Attr("/").Kind, TMountKind::Folder);
    const TMountAttr point = Attr("/0001 1.0.0.2");
    EXPECT_EQ(point.Kind, TMountKind::Folder);
    EXPECT_EQ(point.MTime, DayCountToFileTime(pbf->PointDate(1)));
    // The index is padded to four digits but not cut to them, so larger numbers just make the name
    // longer.
    EXPECT_EQ(PointFolderName(12345, {1, 2, 0, 31}), "12345 1.2.0.31");
}

TEST_F(MountFsTest, EachRestorePointShowsItsFilesAsTheyStood) {
    MakeHistory();
    Mount();
    EXPECT_EQ(Sorted(List("/0000 1.0.0.1")),
              (std::vector<std::string>{"a.txt", "big.txt", "empty", "locked.txt", "noise.bin", "src"}));
    EXPECT_EQ(Sorted(List("/0000 1.0.0.1/src")), (std::vector<std::string>{"lib", "main.c"}));
    EXPECT_EQ(List("/0000 1.0.0.1/src/lib"), (std::vector<std::string>{"x.h"}));
    // Deleted in the second restore point, so its folder is gone too.
    EXPECT_EQ(List("/0001 1.0.0.2/src"), (std::vector<std::string>{"main.c"}));
    EXPECT_EQ(List("/0001 1.0.0.2/doc"), (std::vector<std::string>{"new.md"}));

    const TMountAttr old = Attr("/0000 1.0.0.1/a.txt");
    EXPECT_EQ(old.Kind, TMountKind::File);
    // "alpha\n" has 6 bytes and "alpha changed\n" has 14, so the size alone shows which version
    // each restore point gives.
    EXPECT_EQ(old.Size, 6);
    EXPECT_EQ(old.MTime, kDate0);
    const TMountAttr changed = Attr("/0002 2.0.0.0/a.txt");
    EXPECT_EQ(changed.Size, 14);
    EXPECT_EQ(changed.MTime, kDate1);
    EXPECT_EQ(Attr("/0002 2.0.0.0/big.txt").Size, (5 << 20) + 7);
    EXPECT_EQ(Attr("/0002 2.0.0.0/src").Kind, TMountKind::Folder);
    EXPECT_EQ(Attr("/0002 2.0.0.0/a.txt").Mode, 0644u);
    EXPECT_EQ(Attr("/0002 2.0.0.0/locked.txt").Mode, 0444u);
}

TEST_F(MountFsTest, ModesAreThoseARestoreGives) {
    // A mode starts from 0666, or 0777 for an executable, and loses the umask's bits: 0777 without
    // 022 is 0755. Read-only then takes away the write bits, giving 0555. The hidden and system
    // attributes change nothing.
    const struct {
        std::int32_t attributes;
        std::uint32_t umask;
        std::uint32_t mode;
    } cases[] = {
        {faArchive, 022, 0644},
        {faArchive | faReadOnly, 022, 0444},
        {faArchive | faExecutable, 022, 0755},
        {faArchive | faReadOnly | faExecutable, 022, 0555},
        {faArchive | faExecutable, 077, 0700},
        {faArchive | faHidden | faSystem, 002, 0664},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountedFileMode(c.attributes, c.umask), c.mode) << c.attributes << " " << c.umask;
}

TEST_F(MountFsTest, WhatIsNotThereIsNotFound) {
    MakeHistory();
    Mount();
    const struct {
        const char* path;
        int getattr;
        int readdir;
        int open;
    } cases[] = {
        {"/nothing", -ENOENT, -ENOENT, -ENOENT},
        {"/0003 2.0.0.1", -ENOENT, -ENOENT, -ENOENT},
        {"/0000 1.0.0.2", -ENOENT, -ENOENT, -ENOENT},
        {"/0001 1.0.0.2/src/lib/x.h", -ENOENT, -ENOENT, -ENOENT},
        {"/0001 1.0.0.2/a.txt", 0, -ENOTDIR, 0},
        {"/0001 1.0.0.2/src", 0, 0, -EISDIR},
        {"/", 0, 0, -EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TMountAttr attr;
        EXPECT_EQ(fs->GetAttr(c.path, attr), c.getattr);
        std::vector<TMountEntry> entries;
        EXPECT_EQ(fs->ReadDir(c.path, entries), c.readdir);
        std::uint64_t handle = 0;
        EXPECT_EQ(fs->Open(c.path, handle), c.open);
    }
    std::string target;
    EXPECT_EQ(fs->ReadLink("/0001 1.0.0.2/a.txt", target), -EINVAL);
    EXPECT_EQ(fs->Read(999, nullptr, 1, 0), -EBADF);
    EXPECT_EQ(fs->Release(999), -EBADF);
    // Asking for something that does not exist is an ordinary answer, so nothing goes to OnError.
    EXPECT_TRUE(errors.empty());
}

TEST_F(MountFsTest, ArchiveWithoutRestorePointsIsAnEmptyFolder) {
    Create();
    Mount();
    EXPECT_TRUE(List("/").empty());
    TMountAttr attr;
    // With no restore point there is nothing for the link to point to, so the link is absent as
    // well.
    EXPECT_EQ(fs->GetAttr("/latest", attr), -ENOENT);
}

// Every file of every restore point read at random offsets through one handle each, for both
// compression kinds: small files come whole from the cache, large packed ones through a cursor,
// unpacked ones straight from the archive.
TEST_F(MountFsTest, RandomReadsGiveTheRestoredBytes) {
    for (const std::uint8_t compression : {kCompressionZlib, kCompressionNone}) {
        SCOPED_TRACE(int(compression));
        MakeHistory(compression);
        Mount();
        // A fixed seed makes a failing offset come up again in the next run.
        std::mt19937 random(compression);
        for (const auto& [path, data] : Expected()) {
            SCOPED_TRACE(path);
            ASSERT_EQ(Attr(path).Size, static_cast<std::int64_t>(data.size()));
            const std::uint64_t handle = OpenFile(path);
            for (int i = 0; i < 40; ++i) {
                // The empty file has no offset to choose, and a remainder by zero must be avoided.
                const std::size_t at = data.empty() ? 0 : random() % data.size();
                const std::size_t n = 1 + random() % (256 << 10);
                // Lengths run from 1 byte to 256 KiB and may pass the end of the file. Both substr
                // and the mount then give only what is left, so the two stay comparable.
                ASSERT_EQ(Read(handle, static_cast<std::int64_t>(at), n), data.substr(at, n)) << "at " << at;
            }
            // Reading exactly at the end is not an error; it gives zero bytes.
            EXPECT_EQ(Read(handle, static_cast<std::int64_t>(data.size()), 100), "");
            EXPECT_EQ(fs->Release(handle), 0);
        }
        EXPECT_EQ(fs->OpenCount(), 0u);
        EXPECT_TRUE(errors.empty());
        // The next round builds its history from nothing, so both objects let go of the archive
        // before the project folder and the archive file are removed.
        fs.reset();
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

TEST_F(MountFsTest, ManyFilesOpenAtOnceReadInTurns) {
    MakeHistory();
    Mount();
    const auto expected = Expected();
    // The pairs point into the values of expected, which must stay unchanged for as long as they
    // are used.
    std::vector<std::pair<std::uint64_t, const std::string*>> open;
    for (const auto& [path, data] : expected)
        open.emplace_back(OpenFile(path), &data);
    ASSERT_EQ(fs->OpenCount(), expected.size());
    std::vector<std::string> got(open.size());
    constexpr std::size_t kPiece = 100000;
    // Each pass reads one piece from every unfinished file, and the loop ends after a pass that
    // finds them all complete. The largest file, 5242887 bytes, needs 53 turns, with reads of the
    // other files between them.
    for (bool more = true; more;) {
        more = false;
        for (std::size_t k = 0; k < open.size(); ++k) {
            if (got[k].size() >= open[k].second->size())
                continue;
            got[k] += Read(open[k].first, static_cast<std::int64_t>(got[k].size()), kPiece);
            more = true;
        }
    }
    for (std::size_t k = 0; k < open.size(); ++k) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of content.
        EXPECT_TRUE(got[k] == *open[k].second) << k;
        fs->Release(open[k].first);
    }
    EXPECT_EQ(fs->OpenCount(), 0u);
}

TEST_F(MountFsTest, ThreadsReadingAtOnceGetTheRightBytes) {
    MakeHistory();
    Mount({.CacheBytes = 64 << 10});
    const auto expected = Expected();
    std::vector<std::pair<std::string, const std::string*>> files;
    for (const auto& [path, data] : expected)
        files.emplace_back(path, &data);
    // The threads only count mismatches, and the total is checked once they have all been joined.
    // It is atomic because all four may add to it at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own generator, since a shared one would be changed by several
            // threads at once. The contents in expected are shared, but only read.
            std::mt19937 random(t);
            for (int i = 0; i < 30; ++i) {
                const auto& [path, data] = files[random() % files.size()];
                std::uint64_t handle = 0;
                if (fs->Open(path, handle) != 0) {
                    ++wrong;
                    continue;
                }
                for (int j = 0; j < 5; ++j) {
                    const std::size_t at = data->empty() ? 0 : random() % data->size();
                    std::string out(1 + random() % 100000, '\0');
                    const long n = fs->Read(handle, out.data(), out.size(), static_cast<std::int64_t>(at));
                    // The sign is tested before the cast, which would turn a negative result into
                    // a huge length. A short read counts as wrong too, because the expected piece
                    // is cut only at the end of the file.
                    if (n < 0 || out.substr(0, static_cast<std::size_t>(n)) != data->substr(at, out.size()))
                        ++wrong;
                }
                fs->Release(handle);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(MountFsTest, OnlySoManyLargeFilesKeepTheirUnpackingState) {
    MakeHistory();
    Mount({.CursorsKept = 2});
    const auto expected = Expected();
    // big.txt and noise.bin pass the size limit in each of the three restore points, which makes
    // six handles for two cursors.
    std::vector<std::pair<std::uint64_t, const std::string*>> large;
    for (const auto& [path, data] : expected)
        if (data.size() > (1 << 20))
            large.emplace_back(OpenFile(path), &data);
    ASSERT_GE(large.size(), 4u);
    // Eight rounds visit every file at the same offset before moving on. With more files than
    // cursors, a file may find its state gone when its turn comes again, and the read must still
    // give the right bytes. The last offset, 1.75 MiB, lies inside even the smallest of these
    // files.
    for (std::size_t at = 0; at < (2 << 20); at += 256 << 10)
        for (const auto& [handle, data] : large) {
            ASSERT_EQ(Read(handle, static_cast<std::int64_t>(at), 1000), data->substr(at, 1000));
            EXPECT_LE(fs->CursorCount(), 2u);
        }
    for (const auto& [handle, data] : large)
        fs->Release(handle);
    // Closing the handles gives up the cursors that were left.
    EXPECT_EQ(fs->CursorCount(), 0u);
}

TEST_F(MountFsTest, CacheStaysWithinItsBound) {
    Create();
    // The files have 4000 to 4019 bytes, so a cache of 10000 can hold two of them but never three.
    // The second round therefore asks again for files that had to make room.
    for (int i = 0; i < 20; ++i)
        Put("f" + std::to_string(i), Lines(4000 + static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    ASSERT_EQ(Backup(), TBackupResult::Written);
    Mount({.CacheBytes = 10000});
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 20; ++i) {
            const std::string path = "/0000 0.0.0.0/f" + std::to_string(i);
            const std::uint64_t handle = OpenFile(path);
            EXPECT_EQ(Read(handle, 100, 50),
                      Lines(4000 + static_cast<std::size_t>(i), static_cast<unsigned>(i)).substr(100, 50));
            fs->Release(handle);
            EXPECT_LE(fs->CachedBytes(), 10000u);
        }
    // Without this check a cache that never kept anything would pass as well. The bytes stay
    // counted after the handles are closed.
    EXPECT_GT(fs->CachedBytes(), 0u);
}

TEST_F(MountFsTest, DamagedDataIsAnInputOutputErrorWithItsText) {
    MakeHistory();
    effective = pbf->EffectiveList(0, true);
    std::map<std::string, std::int64_t> spans;
    for (const auto& f : effective.Files())
        spans[f.Name] = pbf->StoredData(f).At();
    pbf.reset();
    {
        std::fstream file(ArchivePath(), std::ios::in | std::ios::out | std::ios::binary);
        for (const char* name : {"a.txt", "big.txt"}) {
            // Skipping six bytes leaves the four-byte length and the two bytes after it intact, so
            // the damage lies in the packed data itself.
            file.seekp(spans[name] + 6);
            file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
        }
    }
    Mount();
    for (const char* path : {"/0000 1.0.0.1/a.txt", "/0000 1.0.0.1/big.txt"}) {
        SCOPED_TRACE(path);
        errors.clear();
        // Opening still succeeds, as the damage shows only when the data is unpacked.
        const std::uint64_t handle = OpenFile(path);
        // The buffer holds 3 MiB, all of big.txt, so a single read is enough to meet the damage in
        // either file.
        std::string out(3 << 20, '\0');
        EXPECT_EQ(fs->Read(handle, out.data(), out.size(), 0), -EIO);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(": Error"), std::string::npos) << errors[0];
    }
}

TEST_F(MountFsTest, RestorePointDeletedWhileMountedIsNotReadFromItsOldPlace) {
    MakeHistory();
    Mount();
    // pbf changes the archive while fs keeps the list of restore points it had when it was
    // mounted. The old path is thus still known to the mount, but what lies at its place belongs
    // to version 3.0.0.0.
    pbf->DeleteLastPoint();
    Put("a.txt", "other content in the same place\n", kDate1);
    ASSERT_EQ(Backup("replacement", {3, 0, 0, 0}), TBackupResult::Written);
    std::uint64_t handle = 0;
    EXPECT_EQ(fs->Open("/0002 2.0.0.0/a.txt", handle), -EIO);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Restore point 2 is no longer in the archive"), std::string::npos) << errors.back();
    // The restore points before it are still there.
    EXPECT_EQ(fs->Open("/0001 1.0.0.2/a.txt", handle), 0);
    EXPECT_EQ(Read(handle, 0, 100), "alpha changed\n");
}

// Gives every backup the same date, so that two restore points written one after the other cannot
// be told apart by it.
double FixedClock() {
    return 45000.5;
}

// The last restore point deleted and written again with the same version, block size and counts
// holds other bytes at the same places. Handles opened before, whether or not they read already
// (cached whole, or with a cursor), fail every read; opening after the change fails. With a fixed
// clock the new header is byte for byte the old one and only the files' entries tell.
TEST_F(MountFsTest, RestorePointReplacedInPlaceIsNeverServed) {
    const struct {
        const char* name;
        bool hash; // entries hold the content's digest
        bool fixedClock;
    } cases[] = {
        {"the headers differ by their dates", false, false},
        {"only the entries differ", true, true},
    };
    // One file for each way of reading: stored as is, unpacked whole, unpacked through a cursor.
    const struct {
        const char* name;
        std::size_t size;
    } files[] = {{"stored", 4}, {"whole", 100000}, {"stream", 3 << 20}};
    const std::string folder = "/0000 1.0.0.0/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetClockForTesting(c.fixedClock ? FixedClock : nullptr);
        Create(c.hash);
        for (const auto& f : files)
            Put(f.name, std::string(f.size, 'a'), kDate0);
        ASSERT_EQ(Backup("same", {1, 0, 0, 0}), TBackupResult::Written);
        // This has to be a copy, because the restore point is deleted before the two are compared.
        const TPoint before = pbf->Point(0);
        Mount();
        std::vector<std::uint64_t> read, unread;
        for (const auto& f : files) {
            // Two handles per file: one has read before the change and may hold cached data or a
            // cursor, the other meets the archive for the first time afterwards.
            read.push_back(OpenFile(folder + f.name));
            unread.push_back(OpenFile(folder + f.name));
            EXPECT_EQ(Read(read.back(), 1, 3), "aaa");
        }

        pbf->DeleteLastPoint();
        for (const auto& f : files)
            Put(f.name, std::string(f.size, 'b'), kDate0);
        ASSERT_EQ(Backup("same", {1, 0, 0, 0}), TBackupResult::Written);
        const TPoint& after = pbf->Point(0);
        // These checks prove the setup: unless the new restore point matches the old one in place,
        // size and counts, the refusals below would show little.
        ASSERT_EQ(after.Position, before.Position);
        ASSERT_EQ(after.BlockSize, before.BlockSize);
        ASSERT_EQ(after.NewCount, before.NewCount);
        ASSERT_EQ(after.RefCount, before.RefCount);
        ASSERT_EQ(after.Date == before.Date, c.fixedClock);

        errors.clear();
        char buffer[8];
        for (const std::uint64_t handle : read)
            for (const std::int64_t at : {0, 1, 3 << 20})
                EXPECT_EQ(fs->Read(handle, buffer, sizeof buffer, at), -EIO) << handle << " at " << at;
        for (const std::uint64_t handle : unread)
            EXPECT_EQ(fs->Read(handle, buffer, sizeof buffer, 2), -EIO) << handle;
        for (const auto& f : files) {
            std::uint64_t handle = 0;
            EXPECT_EQ(fs->Open(folder + f.name, handle), -EIO) << f.name;
        }
        ASSERT_FALSE(errors.empty());
        for (const std::string& error : errors)
            EXPECT_NE(error.find("Restore point 0 is no longer in the archive"), std::string::npos) << error;
        // Mounted again, the new bytes show: the test really replaced them.
        Mount();
        for (const auto& f : files)
            EXPECT_EQ(Read(OpenFile(folder + f.name), 1, 3), "bbb") << f.name;

        // The clock is set for the whole process, so a fixed one left behind would reach later
        // tests.
        SetClockForTesting(nullptr);
        fs.reset();
        pbf.reset();
        std::filesystem::remove_all(Project());
        std::filesystem::remove(ArchivePath());
    }
}

// A small file's stored length changed under an open handle (by damage; its entry stays): the
// read fails instead of handing out the bytes after the shorter unpacked data.
TEST_F(MountFsTest, UnpackedDataShorterThanItsEntryIsAnError) {
    MakeHistory();
    effective = pbf->EffectiveList(0, true);
    std::int64_t at = 0;
    for (const auto& f : effective.Files())
        if (f.Name == "src\\main.c")
            at = pbf->StoredData(f).At();
    Mount();
    // The file is opened before the damage, so the error has to come from the read and not from
    // the open.
    const std::uint64_t handle = OpenFile("/0000 1.0.0.1/src/main.c");
    {
        std::fstream file(ArchivePath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(at);
        // Read in little-endian order these four bytes are 10, while the entry still promises the
        // 25 bytes of the source line.
        file.write("\x0a\0\0\0", 4);
    }
    std::string out(100, '\0');
    EXPECT_EQ(fs->Read(handle, out.data(), out.size(), 0), -EIO);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Stream read error"), std::string::npos) << errors[0];
}

// An interrupted change left its journal and garbage in the archive: the mount, a reader that can
// take the writer's lock, rolls it back as every reader does and shows the archive as it was.
TEST_F(MountFsTest, LeftoverJournalShowsTheArchiveAsItWas) {
    MakeHistory();
    // Expected needs a mount for its folder names, so one is made just for this call and closed
    // again before the archive is touched.
    const auto expected = [&] {
        Mount();
        auto files = Expected();
        fs.reset();
        return files;
    }();
    pbf.reset();
    const std::string sound = ReadFile(ArchivePath());
    {
        auto file = PosixFileSystem().Open(ArchivePath(), TOpenMode::ReadWrite);
        // The journal covers everything from byte 32 to the end. It is declared after the file it
        // refers to and so is destroyed first, and nothing completes the change, which leaves the
        // journal file behind.
        auto journal = TJournal::Begin(PosixFileSystem(), ArchivePath() + "-journal", *file, 32,
                                       static_cast<std::int64_t>(sound.size()));
        // The garbage fills the archive from byte 32 to its old end, so the first 32 bytes and the
        // total size stay as they were.
        const std::string garbage(sound.size() - 32, '\x7f');
        file->WriteAt(garbage.data(), garbage.size(), 32);
    }
    // Makes sure the damage really reached the file; otherwise the comparison at the end would
    // prove nothing.
    ASSERT_FALSE(ReadFile(ArchivePath()) == sound);
    Mount();
    for (const auto& [path, data] : expected) {
        SCOPED_TRACE(path);
        const std::uint64_t handle = OpenFile(path);
        // One byte more than expected is asked for, so a file that had become too long would be
        // noticed.
        EXPECT_TRUE(Read(handle, 0, data.size() + 1) == data);
        fs->Release(handle);
    }
    fs.reset();
    // The rollback is written to the archive itself, not just shown through the mount: the file is
    // again what it was, byte for byte, and the journal is gone.
    EXPECT_TRUE(ReadFile(ArchivePath()) == sound);
    EXPECT_FALSE(std::filesystem::exists(ArchivePath() + "-journal"));
}

TEST(MountTree, NamesThatCannotBeFoldersAndFilesAreLeftOut) {
    std::vector<TEffectiveFile> files;
    for (const char* name : {"a", "a\\b", "d\\x", "d", "d\\x", "..\\up", "c:\\win", "ok\\deep\\f"}) {
        files.emplace_back();
        files.back().Name = name;
    }
    const TMountTree tree(files);
    EXPECT_EQ(tree.LeftOut(), 5u);
    EXPECT_FALSE(tree.Node(tree.Find("a")).IsFolder);
    EXPECT_TRUE(tree.Node(tree.Find("d")).IsFolder);
    // Find takes slashes and a path relative to the root, while the entry it leads to keeps its
    // name from the archive.
    EXPECT_EQ(tree.File(tree.Node(tree.Find("d/x"))).Name, "d\\x");
    EXPECT_EQ(tree.File(tree.Node(tree.Find("ok/deep/f"))).Name, "ok\\deep\\f");
    EXPECT_EQ(tree.Find("a/b"), -1);
    EXPECT_EQ(tree.Find("../up"), -1);
    // The three are "a", "d" and "ok"; names left out add no empty folders to the root.
    EXPECT_EQ(tree.Node(TMountTree::kRoot).Children.size(), 3u);
}

} // namespace
} // namespace vk
