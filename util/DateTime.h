#pragma once
// File times and date-time values. Every conversion passes through the MS-DOS date and time
// words, so values have 2-second resolution, the years 1980 to 2107, and no time-zone shift.
#include <cstdint>
#include <ctime>
#include <string>
#ifdef _WIN32
// mingw's C library has timespec but not timespec_get, so <ctime> does not bring it into std.
#include <time.h>
namespace std {
using ::timespec;
}
#endif

namespace quorvel {

using FileTime = std::uint64_t;  // 100-ns intervals since 1601-01-01 UTC
using DateTime = double;         // days since 1899-12-30; the fraction is the time of day

struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Throws the operating-system error (EINVAL) for a time outside 1980..2107.
DateTime FileTimeToDateTime(FileTime time);
// The zero file time for a year outside 1980..2107; never fails.
FileTime DateTimeToFileTime(DateTime value);
// Last-write time of an existing regular file; throws the operating-system error otherwise.
DateTime GetFileModifiedDate(const std::string& path);

// Plain calendar arithmetic (UTC, proleptic Gregorian), no MS-DOS rounding.
DateTime EncodeDateTime(const CivilTime& t);
CivilTime DecodeDateTime(DateTime value);  // rounded to the millisecond
FileTime FileTimeFromUnix(const std::timespec& t);
std::timespec UnixFromFileTime(FileTime t);
// The date and time that `t` shows in the local time zone, read as UTC: undoes a conversion
// that took a UTC date and time for local ones.
std::time_t LocalReadingAsUtc(std::time_t t);
// Calendar fields of `t` in the local time zone and in UTC; false when they cannot be formed.
bool LocalFieldsOf(std::time_t t, std::tm& fields);
bool UtcFieldsOf(std::time_t t, std::tm& fields);
// How far the local time zone is ahead of UTC at `t`, in seconds.
long LocalOffsetFromUtc(std::time_t t);
// Local time of day in the long time format, e.g. "14:03:27" (server log lines).
std::string LongTimeNow();

}  // namespace quorvel
