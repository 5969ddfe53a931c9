#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace vk {

// Day-count dates: days since 30 December 1899 00:00 local time, the time of day as the
// fraction (for days before 1899-12-30 the fraction still counts forward from midnight).

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

double EncodeDayCount(const TDateParts& parts);
TDateParts DecodeDayCount(double value);

// The current local date and time, to the millisecond.
double NowDayCount();
// Tests that compare the bytes of two runs give a fixed clock; nullptr restores the real one.
void SetClockForTesting(double (*clock)());
// A file's last-write time in local time, seconds rounded down to an even number (the
// resolution of the directory listing the format was made for).
double FileTimeToDayCount(std::time_t mtime);
// Back to a time, rounded to the nearest second. Out-of-range values give -1.
std::time_t DayCountToFileTime(double value);

// DOS date/time (local): date in the high word, time in the low word, seconds / 2.
std::uint32_t DayCountToDosDateTime(double value);
double DosDateTimeToDayCount(std::uint32_t dos);

// "yyyy.mm.dd  hh:nn", the form every window shows a date in.
std::string FormatDayCount(double value);

} // namespace vk
