#include "archive/archive_in_use.h"
#include "archive_util.h"

namespace vk {
namespace {

class ArchiveInUseTest : public ArchiveTest {};

TEST_F(ArchiveInUseTest, OnlyAWriterMakesItInUse) {
    EXPECT_FALSE(ArchiveInUse(ArchivePath())); // nothing there
    Create();                                  // leaves it open for writing in `pbf`
    EXPECT_TRUE(ArchiveInUse(ArchivePath()));
    // Looking twice keeps the holder's lock.
    EXPECT_TRUE(ArchiveInUse(ArchivePath()));
    TPBF second(ArchivePath());
    EXPECT_EQ(second.Open(), TOpenResult::Failed);

    pbf->Close();
    EXPECT_FALSE(ArchiveInUse(ArchivePath()));
    TPBF reader(ArchivePath());
    ASSERT_EQ(reader.Open(true), TOpenResult::Ok);
    EXPECT_FALSE(ArchiveInUse(ArchivePath())); // a reader does not write
    EXPECT_FALSE(ArchiveInUse(FDir / "other.pbf"));
}

} // namespace
} // namespace vk
