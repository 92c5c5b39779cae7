#include "util/DateTime.h"

#include <cerrno>
#include <cmath>
#include "util/Errors.h"
#ifndef _WIN32  // the Windows file and clock queries are in util/platform/windows
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/UniqueFd.h"
#endif

namespace quorvel {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;               // FILETIME ticks are 100 ns
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * 1000;
constexpr std::int64_t kUnixEpochIn1601Seconds = 11'644'473'600;    // 1601-01-01 .. 1970-01-01
constexpr std::int64_t kDateTimeEpochToUnixDays = 25'569;           // 1899-12-30 .. 1970-01-01
constexpr int kDosFirstYear = 1980, kDosLastYear = 2107;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, CivilTime& t) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
}

struct DosWords {
    std::uint16_t date = 0, time = 0;
};

// FileTimeToDosDateTime: false outside 1980..2107; seconds are cut to an even number.
bool ToDos(FileTime time, DosWords& dos) {
    const std::int64_t seconds = static_cast<std::int64_t>(time / kTicksPerSecond) - kUnixEpochIn1601Seconds;
    const std::int64_t days = seconds >= 0 ? seconds / kSecondsPerDay : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
    const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
    CivilTime t;
    CivilFromDays(days, t);
    if (t.year < kDosFirstYear || t.year > kDosLastYear) return false;
    const int hour = static_cast<int>(secondOfDay / 3600), minute = static_cast<int>(secondOfDay / 60 % 60),
              second = static_cast<int>(secondOfDay % 60);
    dos.date = static_cast<std::uint16_t>(t.day + 32 * t.month + 512 * (t.year - kDosFirstYear));
    dos.time = static_cast<std::uint16_t>(second / 2 + 32 * minute + 2048 * hour);
    return true;
}

CivilTime FromDos(DosWords dos) {
    CivilTime t;
    t.year = kDosFirstYear + (dos.date >> 9);
    t.month = (dos.date >> 5) & 0x0F;
    t.day = dos.date & 0x1F;
    t.hour = dos.time >> 11;
    t.minute = (dos.time >> 5) & 0x3F;
    t.second = 2 * (dos.time & 0x1F);
    return t;
}

// DosDateTimeToFileTime: false for words that name no real moment (the two zero words among them).
bool FromDosToFileTime(DosWords dos, FileTime& out) {
    const CivilTime t = FromDos(dos);
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
    CivilTime check;
    const std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
    CivilFromDays(days, check);
    if (check.month != t.month) return false;  // 31 February and the like
    const std::int64_t seconds = days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
    out = static_cast<FileTime>(seconds + kUnixEpochIn1601Seconds) * kTicksPerSecond;
    return true;
}

}  // namespace

DateTime EncodeDateTime(const CivilTime& t) {
    const double days = static_cast<double>(DaysFromCivil(t.year, t.month, t.day) + kDateTimeEpochToUnixDays);
    const double time =
        static_cast<double>(((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond) / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight of the day.
    return days < 0 ? days - time : days + time;
}

CivilTime DecodeDateTime(DateTime value) {
    double whole = std::trunc(value);
    std::int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    std::int64_t days = static_cast<std::int64_t>(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++days;
    }
    CivilTime t;
    CivilFromDays(days - kDateTimeEpochToUnixDays, t);
    t.hour = static_cast<int>(ms / 3'600'000);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

DateTime FileTimeToDateTime(FileTime time) {
    DosWords dos;
    if (!ToDos(time, dos)) RaiseOSError(kInvalidArgumentCode);
    return EncodeDateTime(FromDos(dos));
}

FileTime DateTimeToFileTime(DateTime value) {
    FileTime result = 0;
    const CivilTime t = DecodeDateTime(value);
    DosWords dos;
    if (t.year >= kDosFirstYear && t.year <= kDosLastYear) {
        dos.date = static_cast<std::uint16_t>(t.day + 32 * t.month + 512 * (t.year - kDosFirstYear));
        dos.time = static_cast<std::uint16_t>(t.second / 2 + 32 * t.minute + 2048 * t.hour);
    }
    FromDosToFileTime(dos, result);  // a refused conversion leaves the zero file time
    return result;
}

#ifndef _WIN32
bool LocalFieldsOf(std::time_t t, std::tm& fields) { return ::localtime_r(&t, &fields) != nullptr; }
bool UtcFieldsOf(std::time_t t, std::tm& fields) { return ::gmtime_r(&t, &fields) != nullptr; }

long LocalOffsetFromUtc(std::time_t t) {
    std::tm local{};
    return ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

std::time_t LocalReadingAsUtc(std::time_t t) {
    std::tm fields{};
    if (!::localtime_r(&t, &fields)) return t;
    return ::timegm(&fields);
}

DateTime GetFileModifiedDate(const std::string& path) {
    // Opened rather than only looked up, so that a file the user may not read fails as well.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) RaiseLastOSError();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) RaiseLastOSError();
    if (S_ISDIR(st.st_mode)) RaiseOSError(EISDIR);
    if (!S_ISREG(st.st_mode)) RaiseOSError(EINVAL);
    return FileTimeToDateTime(FileTimeFromUnix(st.st_mtim));
}
#endif

FileTime FileTimeFromUnix(const std::timespec& t) {
    const std::int64_t seconds = static_cast<std::int64_t>(t.tv_sec) + kUnixEpochIn1601Seconds;
    if (seconds < 0) return 0;
    return static_cast<FileTime>(seconds) * kTicksPerSecond + static_cast<FileTime>(t.tv_nsec / 100);
}

std::timespec UnixFromFileTime(FileTime t) {
    std::timespec ts{};
    ts.tv_sec = static_cast<std::time_t>(static_cast<std::int64_t>(t / kTicksPerSecond) - kUnixEpochIn1601Seconds);
    ts.tv_nsec = static_cast<long>(t % kTicksPerSecond) * 100;
    return ts;
}

#ifndef _WIN32
std::string LongTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string(text, n);
}

#endif

}  // namespace quorvel
