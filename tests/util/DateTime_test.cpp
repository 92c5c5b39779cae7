/*
 * Checks the date conversions: calendar values to and from day-count doubles counted from
 * 1899-12-30, FILETIME ticks (100 ns since 1601) through the MS-DOS date and time words and back,
 * and Unix timespecs to and from FILETIME. It also checks reading a file's last write time and the
 * error text on failure. FileTimeOf derives the expected FILETIMEs, so the tables hold calendar
 * values instead of tick counts, and Text prints a CivilTime to the millisecond so that a mismatch
 * reads plainly.
 */
#include "util/DateTime.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempDir.h"
#include "util/Errors.h"

namespace quorvel {
namespace {

constexpr FileTime kTicksPerSecond = 10'000'000;
// 2009-05-03 10:15:30 UTC as a FILETIME.
constexpr FileTime kMay2009 = 128'858'193'300'000'000;

FileTime FileTimeOf(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    // Built from the calendar through the plain arithmetic, then shifted by whole seconds.
    const DateTime d = EncodeDateTime({year, month, day, 0, 0, 0, 0});
    const auto days = static_cast<long long>(d);  // whole days since 1899-12-30
    const long long seconds = (days - 25'569) * 86'400 + hour * 3600 + minute * 60 + second;
    return static_cast<FileTime>(seconds + 11'644'473'600LL) * kTicksPerSecond +
           static_cast<FileTime>(ms) * 10'000;
}

std::string Text(const CivilTime& t) {
    char s[64];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return s;
}

TEST(DateTime, CalendarArithmeticAgreesWithKnownDayNumbers) {
    struct Case {
        CivilTime civil;
        DateTime value;
    };
    // 1900-01-01 is two days after the epoch, and noon adds .5. In -1.25 the integer part picks
    // day -1 (1899-12-29) and .25 still means 06:00 after that day's start, not 0.75 counted back.
    static constexpr std::array kCases{
        Case{{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        Case{{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        Case{{2009, 5, 3, 12, 0, 0, 0}, 39936.5},
        Case{{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // before the epoch the fraction still counts forward
        Case{{2000, 2, 29, 18, 0, 0, 0}, 36585.75},
    };
    for (const auto& [civil, value] : kCases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(civil), value) << Text(civil);
        EXPECT_EQ(Text(DecodeDateTime(value)), Text(civil)) << value;
    }
    // The last millisecond of a day must round-trip and must not round up into the next day.
    EXPECT_EQ(Text(DecodeDateTime(EncodeDateTime({2009, 5, 3, 23, 59, 59, 999}))), "2009-05-03 23:59:59.999");
}

TEST(DateTime, FileTimesPassThroughTheMsDosWords) {
    struct Case {
        FileTime in;
        const char* out;  // empty: the conversion fails
    };
    const std::array kCases{
        Case{FileTimeOf(2009, 5, 3, 10, 15, 31, 700), "2009-05-03 10:15:30.000"},  // odd second cut to even
        Case{FileTimeOf(2009, 5, 3, 10, 15, 30), "2009-05-03 10:15:30.000"},
        Case{FileTimeOf(1980, 1, 1, 0, 0, 0), "1980-01-01 00:00:00.000"},
        Case{FileTimeOf(2107, 12, 31, 23, 59, 59, 999), "2107-12-31 23:59:58.000"},
        Case{FileTimeOf(1979, 12, 31, 23, 59, 59), ""},
        Case{FileTimeOf(2108, 1, 1, 0, 0, 0), ""},
        Case{0, ""},
    };
    for (const auto& [in, out] : kCases) {
        if (*out) {
            EXPECT_EQ(Text(DecodeDateTime(FileTimeToDateTime(in))), out);
            continue;
        }
        try {
            FileTimeToDateTime(in);
            ADD_FAILURE() << "converted " << in;
        } catch (const Error& e) {
#ifdef _WIN32
            EXPECT_EQ(std::string(e.what()), OSErrorMessage(87));  // ERROR_INVALID_PARAMETER
#else
            // Code 22 is EINVAL in this message format.
            EXPECT_EQ(std::string(e.what()), "System Error.  Code: 22.\nInvalid argument");
#endif
        }
    }
}

TEST(DateTime, DateTimeToFileTimeDropsOddSecondsAndTheYearsOutsideTheRange) {
    struct Case {
        CivilTime civil;
        FileTime expected;
    };
    static constexpr std::array kCases{
        Case{{2009, 5, 3, 10, 15, 31, 0}, kMay2009},
        Case{{2009, 5, 3, 10, 15, 30, 999}, kMay2009},
        Case{{1980, 1, 1, 0, 0, 0, 0}, 119'600'064'000'000'000},
        Case{{2107, 12, 31, 23, 59, 59, 0}, 159'992'927'980'000'000},
        Case{{1979, 6, 15, 12, 0, 0, 0}, 0},
        Case{{1979, 12, 31, 23, 59, 59, 0}, 0},
        Case{{2108, 1, 1, 0, 0, 0, 0}, 0},
        Case{{2108, 7, 1, 8, 30, 0, 0}, 0},
    };
    // Out-of-range years map to 0 instead of throwing; in range, both :31 and :30.999 land on
    // kMay2009.
    for (const auto& [civil, expected] : kCases) EXPECT_EQ(DateTimeToFileTime(EncodeDateTime(civil)), expected) << Text(civil);
}

TEST(DateTime, UnixTimesAndFileTimesConvertBothWays) {
    EXPECT_EQ(FileTimeFromUnix({0, 0}), 116'444'736'000'000'000u);
    // 123,456,789 ns becomes 1,234,567 ticks of 100 ns, and the last 89 ns are dropped.
    EXPECT_EQ(FileTimeFromUnix({1, 123'456'789}), 116'444'736'000'000'000u + kTicksPerSecond + 1'234'567);
    // Adding 5,000,000 ticks adds half a second, so the result has 500,000,000 ns over
    // 1,241,345,730 whole seconds.
    const std::timespec back = UnixFromFileTime(kMay2009 + 5'000'000);
    EXPECT_EQ(back.tv_sec, 1'241'345'730);
    EXPECT_EQ(back.tv_nsec, 500'000'000);
    // Twenty billion seconds before 1970 lies before 1601, where FILETIME has no value, so the
    // result is 0.
    EXPECT_EQ(FileTimeFromUnix({-20'000'000'000LL, 0}), 0u);  // before 1601
}

TEST(DateTime, GetFileModifiedDateReadsTheLastWriteTime) {
    test::TempDir dir;
    const auto file = dir.write("a.pbo", "x");
    // Set to 10:15:31.700 UTC; read back as 10:15:30.000, the same MS-DOS cut to even seconds as
    // in the FileTime cases.
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(1'241'345'731)) + std::chrono::milliseconds(700);
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(when));
    EXPECT_EQ(Text(DecodeDateTime(GetFileModifiedDate(file.string()))), "2009-05-03 10:15:30.000");

    struct Case {
        std::string path;
        int code;
    };
#ifdef _WIN32
    constexpr int kMissing = 2, kFolder = 5;  // ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED
#else
    constexpr int kMissing = ENOENT, kFolder = EISDIR;
#endif
    const std::array kFailures{
        Case{(dir.path() / "missing.pbo").string(), kMissing},
        Case{dir.str(), kFolder},
    };
    for (const auto& [path, code] : kFailures) {
        try {
            GetFileModifiedDate(path);
            ADD_FAILURE() << path;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), OSErrorMessage(code));
            // The message must also start with the system code itself, not only match
            // OSErrorMessage.
            EXPECT_EQ(std::string(e.what()).rfind("System Error.  Code: " + std::to_string(code) + ".\n", 0), 0u);
        }
    }
}

TEST(DateTime, LongTimeNowIsHoursMinutesSeconds) {
    const std::string now = LongTimeNow();
    // Eight characters in the form HH:MM:SS; only the separators are checked, since the digits
    // depend on when the test runs.
    ASSERT_EQ(now.size(), 8u) << now;
    EXPECT_EQ(now[2], ':');
    EXPECT_EQ(now[5], ':');
}

}  // namespace
}  // namespace quorvel
