/*
 * Converts between calendar parts, a day count held in a double, file times and packed DOS times.
 * Day 0 is 1899-12-30, and the fraction is the time of day. TDateParts is the common middle step,
 * with EncodeDayCount and DecodeDayCount doing the arithmetic between parts and count. Day counts
 * made from the clock or a file time are in local time, so the way back to a file time has to find
 * the zone's offset.
 */
#include "support/daycount.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace vk {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years start in March here: January and February belong to the year before, and the leap day
    // comes last.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far before dividing; otherwise days late in the era
    // would land in the following year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Era 4, yoe 299 and doy 304 make doe 109511, so this is 584388 + 109511 - 719468 = -25569.
constexpr std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

TDateParts PartsFromTm(const std::tm& tm) {
    TDateParts parts;
    parts.Year = tm.tm_year + 1900;
    parts.Month = tm.tm_mon + 1;
    parts.Day = tm.tm_mday;
    parts.Hour = tm.tm_hour;
    parts.Minute = tm.tm_min;
    parts.Second = tm.tm_sec;
    return parts;
}

} // namespace

double EncodeDayCount(const TDateParts& p) {
    const auto days = static_cast<double>(
        DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) - kEpochDays);
    const double fraction = ((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) / 86400.0 + p.Millisecond / kMsPerDay;
    // Before day 0 the fraction runs away from zero while the time still counts forward:
    // 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

TDateParts DecodeDayCount(double value) {
    TDateParts parts;
    // Such values give default parts; the limit also keeps the integer casts below in range.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return parts;
    double whole = std::trunc(value);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kMsPerDay));
    auto days = static_cast<std::int64_t>(whole);
    // Rounding can reach a full day, as for 1.999999999999; the time is then 0:00 of the following
    // day, for negative values as well.
    if (ms >= static_cast<std::int64_t>(kMsPerDay)) {
        ms -= static_cast<std::int64_t>(kMsPerDay);
        days += 1;
    }
    CivilFromDays(days + kEpochDays, parts.Year, parts.Month, parts.Day);
    parts.Millisecond = static_cast<int>(ms % 1000);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Hour = static_cast<int>(ms / 3600000);
    return parts;
}

namespace {

double (*gTestClock)() = nullptr;

} // namespace

void SetClockForTesting(double (*clock)()) {
    gTestClock = clock;
}

double NowDayCount() {
    if (gTestClock)
        return gTestClock();
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    TDateParts parts = PartsFromTm(tm);
    // Taken from the same clock reading as the seconds, so both describe one moment.
    parts.Millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDayCount(parts);
}

double FileTimeToDayCount(std::time_t mtime) {
    std::tm tm{};
    localtime_r(&mtime, &tm);
    TDateParts parts = PartsFromTm(tm);
    // Rounds down to an even second, 31 to 30. DOS times have the same two-second step, so within
    // their years the value survives packing and unpacking.
    parts.Second -= parts.Second % 2;
    return EncodeDayCount(parts);
}

namespace {

// Seconds east of UTC in effect at `t`.
std::int64_t UtcOffset(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

} // namespace

// Not mktime: it reads the zone file again on every call, which a restore does once per file.
std::time_t DayCountToFileTime(double value) {
    // Tested here as well, because DecodeDayCount answers such values with default parts, which
    // would be converted like a date.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return -1;
    const TDateParts parts = DecodeDayCount(value);
    // The local time counted as if it were UTC, rounded to the nearest second.
    const std::int64_t local =
        DaysFromCivil(parts.Year, static_cast<unsigned>(parts.Month), static_cast<unsigned>(parts.Day)) * 86400 +
        parts.Hour * 3600 + parts.Minute * 60 + parts.Second + (parts.Millisecond >= 500 ? 1 : 0);
    // The offset at the first guess can differ from the one at the answer near a change of
    // summer time; the second step settles it.
    const auto guess = static_cast<std::time_t>(local - UtcOffset(static_cast<std::time_t>(local)));
    // Say the offset goes from 1 h to 2 h at 01:00 UTC. Local 01:30 first gets 2 h, so the guess
    // is 23:30; the offset there is 1 h, and the answer is 00:30 UTC.
    return static_cast<std::time_t>(local - UtcOffset(guess));
}

std::uint32_t DayCountToDosDateTime(double value) {
    TDateParts p = DecodeDayCount(value);
    // The year has seven bits, so 1980 + 127 = 2107 is the last; other years give 0.
    if (p.Year < 1980 || p.Year > 2107)
        return 0;
    // 2024-03-15 13:45:30 packs to date 0x586F and time 0x6DAF; an odd second loses its last bit.
    const auto date = static_cast<std::uint32_t>((p.Year - 1980) << 9 | p.Month << 5 | p.Day);
    const auto time = static_cast<std::uint32_t>(p.Hour << 11 | p.Minute << 5 | p.Second / 2);
    return date << 16 | time;
}

double DosDateTimeToDayCount(std::uint32_t dos) {
    TDateParts p;
    const std::uint32_t date = dos >> 16;
    const std::uint32_t time = dos & 0xFFFF;
    p.Year = static_cast<int>(1980 + (date >> 9));
    p.Month = static_cast<int>((date >> 5) & 15);
    p.Day = static_cast<int>(date & 31);
    p.Hour = static_cast<int>(time >> 11);
    p.Minute = static_cast<int>((time >> 5) & 63);
    p.Second = static_cast<int>((time & 31) * 2);
    // The bit fields can hold month 0, months 13 to 15 and day 0, which give 0. A packed 0
    // therefore comes back as 0.
    if (p.Month < 1 || p.Month > 12 || p.Day < 1)
        return 0;
    return EncodeDayCount(p);
}

std::string FormatDayCount(double value) {
    TDateParts p = DecodeDayCount(value);
    char text[32];
    // Seconds are cut, not rounded: 13:45:59 shows as 13:45.
    std::snprintf(text, sizeof text, "%04d.%02d.%02d  %02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute);
    return text;
}

} // namespace vk
