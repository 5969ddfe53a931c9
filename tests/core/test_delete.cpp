/*
 * Removes the newest restore point of an archive and checks what remains, both in the open object
 * and in the file on disk. The tests build history by repeating Put and Backup, then delete from
 * the end. Deleting leaves dead bytes in the file, and Shrink cuts them away.
 */
#include "archive_util.h"

namespace vk {
namespace {

using Delete = ArchiveTest;

TEST_F(Delete, DeletingTheOnlyRestorePointAndBackingUpAgain) {
    Create();
    Put("a", "alpha");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    pbf->DeleteLastPoint();
    EXPECT_EQ(pbf->PointCount(), 0);
    EXPECT_EQ(pbf->PointsEnd(), 32);
    Reopen();
    EXPECT_EQ(pbf->PointCount(), 0);
    ASSERT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(pbf->PointNewCount(0), 1) << "everything is stored again";
}

TEST_F(Delete, WithoutRestorePointsNothingIsWritten) {
    Create();
    const std::string before = ReadFile(ArchivePath());
    pbf->DeleteLastPoint();
    EXPECT_EQ(ReadFile(ArchivePath()), before);
}

TEST_F(Delete, ToDoItemsReopenWithTheirRestorePoint) {
    Create();
    for (int i = 0; i < 4; ++i) {
        Put("f", "v" + std::to_string(i));
        ASSERT_EQ(Backup(), TBackupResult::Written);
    }
    // The second value is the restore point an item was done in, with -1 for open. The points are
    // numbered 0 to 3, so the first deletion removes 3 and reopens only the second item, and the
    // next removes 2 and reopens the first.
    pbf->SaveToDo({{0, 2, 0, "done in 2", ""}, {1, 3, 0, "done in 3", ""}, {2, -1, 0, "open", ""}});
    pbf->DeleteLastPoint();
    EXPECT_EQ(pbf->ToDoItems()[0].DonePoint, 2);
    EXPECT_EQ(pbf->ToDoItems()[1].DonePoint, -1);
    pbf->DeleteLastPoint();
    EXPECT_EQ(pbf->ToDoItems()[0].DonePoint, -1);
    Reopen();
    EXPECT_EQ(pbf->PointCount(), 2);
    for (const auto& item : pbf->ToDoItems())
        EXPECT_EQ(item.DonePoint, -1);
}

TEST_F(Delete, DeleteAllThenShrinkGivesTheEmptyArchiveBack) {
    Create();
    const std::string empty = ReadFile(ArchivePath());
    for (int i = 0; i < 5; ++i) {
        std::string data;
        for (int k = 0; k < 2000; ++k)
            data += static_cast<char>((k * 7919 + i * 31) % 251);
        Put("f" + std::to_string(i), data);
        ASSERT_EQ(Backup(), TBackupResult::Written);
    }
    // Taken once before the loop, because each deletion lowers PointCount. Testing the live count
    // would stop after three deletions and leave two of the five points.
    const int n = pbf->PointCount();
    for (int i = 0; i < n; ++i)
        pbf->DeleteLastPoint();
    EXPECT_GT(pbf->ArchiveSize() - pbf->DataSize(), 1024);
    pbf->Shrink();
    EXPECT_EQ(pbf->ArchiveSize(), pbf->DataSize());
    EXPECT_EQ(ReadFile(ArchivePath()), empty);
    pbf->Shrink();
    EXPECT_EQ(ReadFile(ArchivePath()), empty) << "shrinking without dead bytes changes nothing";
}

TEST_F(Delete, DeleteAndShrinkRestoreTheUsedPartOfBefore) {
    Create();
    Put("a", "first");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    const std::string before = ReadFile(ArchivePath());
    Put("a", "second");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    pbf->DeleteLastPoint();
    pbf->Shrink();
    EXPECT_EQ(ReadFile(ArchivePath()), before);
}

TEST_F(Delete, CachedListOfADeletedRestorePointIsNotReused) {
    Create();
    for (int i = 0; i < 4; ++i) {
        Put("f", "v" + std::to_string(i));
        ASSERT_EQ(Backup(), TBackupResult::Written);
    }
    // Reading point 3 here gives the archive a chance to cache its list. The next backup after the
    // deletion gets number 3 again, so a list kept under that number would still yield "v3".
    EXPECT_EQ(Content(3, "f"), "v3");
    pbf->DeleteLastPoint();
    Put("f", "new3");
    ASSERT_EQ(Backup(), TBackupResult::Written);
    EXPECT_EQ(Content(3, "f"), "new3");
}

} // namespace
} // namespace vk
