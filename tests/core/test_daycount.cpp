/*
 * Checks the conversion between calendar parts and a day count held in a double, where day 0 is
 * 1899-12-30, and the file-time and DOS-time conversions that go through such a count. The tests
 * that depend on local time use a fixture that fixes the time zone.
 */
#include "support/daycount.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vk {
namespace {

TEST(DayCount, EncodesTheReferenceDates) {
    EXPECT_DOUBLE_EQ(EncodeDayCount({1899, 12, 30, 12, 0, 0, 0}), 0.5);
    EXPECT_DOUBLE_EQ(EncodeDayCount({1900, 1, 1, 6, 0, 0, 0}), 2.25);
    // Before day 0 the fraction still grows with the time of day while the sign covers the whole
    // number: 29 December is day -1 and 06:00 adds a quarter in magnitude, giving -1.25 and not
    // -0.75.
    EXPECT_DOUBLE_EQ(EncodeDayCount({1899, 12, 29, 6, 0, 0, 0}), -1.25);
    EXPECT_DOUBLE_EQ(EncodeDayCount({2000, 1, 1, 0, 0, 0, 0}), 36526.0);
}

TEST(DayCount, DecodeIsTheInverse) {
    const TDateParts parts[] = {{2026, 12, 15, 23, 59, 58, 0},
                                {1980, 1, 1, 0, 0, 0, 0},
                                {2000, 2, 29, 12, 30, 14, 500},
                                {1899, 12, 29, 6, 0, 0, 0}};
    for (const auto& p : parts) {
        TDateParts back = DecodeDayCount(EncodeDayCount(p));
        EXPECT_EQ(back.Year, p.Year);
        EXPECT_EQ(back.Month, p.Month);
        EXPECT_EQ(back.Day, p.Day);
        EXPECT_EQ(back.Hour, p.Hour);
        EXPECT_EQ(back.Minute, p.Minute);
        EXPECT_EQ(back.Second, p.Second);
        EXPECT_EQ(back.Millisecond, p.Millisecond);
    }
}

TEST(DayCount, FormatsAsTheWindowsShowIt) {
    // The seconds are cut off, not rounded: 09:05:59 shows as 09:05.
    EXPECT_EQ(FormatDayCount(EncodeDayCount({2024, 3, 7, 9, 5, 59, 0})), "2024.03.07  09:05");
}

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    void TearDown() override {
        ::unsetenv("TZ");
        ::tzset();
    }
};

TEST_F(LocalTime, FileTimesAreLocalWithEvenSecondsAndRestoreExactly) {
    // 2024-07-01 10:00:03 UTC is 12:00:03 in Berlin (summer time); stored as 12:00:02.
    const std::time_t t = 1719828003;
    const double day = FileTimeToDayCount(t);
    TDateParts p = DecodeDayCount(day);
    EXPECT_EQ(p.Hour, 12);
    EXPECT_EQ(p.Second, 2);
    EXPECT_EQ(DayCountToFileTime(day), t - 1);
    // Once the odd second is gone, another trip must change nothing.
    EXPECT_EQ(FileTimeToDayCount(DayCountToFileTime(day)), day);
}

TEST_F(LocalTime, EveryTimeOfAYearRestoresToTheSecondItWasTakenAt) {
    // 2024 in steps of 20 minutes and 3 seconds, across both changes of summer time.
    for (std::time_t t = 1704067200; t < 1735689600; t += 1203) {
        const double day = FileTimeToDayCount(t);
        const std::time_t back = DayCountToFileTime(day);
        // Holds even in the repeated hour, where back may be an hour away from t.
        ASSERT_EQ(FileTimeToDayCount(back), day) << t;
        // In the hour that comes twice in autumn, either of the two instants is right.
        if (back != t - t % 2) {
            ASSERT_EQ(std::abs(back - (t - t % 2)), 3600) << t;
        }
    }
}

TEST(DayCount, DosDateTimeRoundTrip) {
    const double day = EncodeDayCount({2021, 6, 30, 17, 45, 22, 0});
    const std::uint32_t dos = DayCountToDosDateTime(day);
    // The date fills the high word: 41 years since 1980 from bit 9, month 6 from bit 5, day 30
    // below. The 22 seconds survive because DOS time counts in steps of two.
    EXPECT_EQ(dos >> 16, static_cast<std::uint32_t>((2021 - 1980) << 9 | 6 << 5 | 30));
    EXPECT_EQ(DosDateTimeToDayCount(dos), day);
}

} // namespace
} // namespace vk
