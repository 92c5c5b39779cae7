/*
 * Parses and formats the FTP time value and converts between DateTime and Unix seconds. DateTime
 * counts days, with the time of day as the fraction, from 1899-12-30, as the two constants show.
 * ParseTimeVal checks the 14 fixed digits against the calendar, takes up to three fraction digits
 * as milliseconds and, when allowed, a signed minute offset after them, then encodes through
 * EncodeDateTime. FormatTimeVal goes the other way through DecodeDateTime, and LocalToUtc goes
 * through mktime.
 */
#include "ftp/server/TimeVal.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace quorvel::ftpserver {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochDays = 25569.0;  // 1899-12-30 .. 1970-01-01

bool Digits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // Empty text does not count as digits, so a lone "+" offset is rejected.
    return !text.empty();
}

int Number(std::string_view text) {
    int value = 0;
    // The result is not checked: callers pass only text that Digits accepted, at most five digits
    // long.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, e.g. 20240229 passes while 20230229 fails.
    return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<TimeVal> ParseTimeVal(std::string_view text, bool allowOffset) {
    if (text.size() < 14 || !Digits(text.substr(0, 14))) return std::nullopt;
    CivilTime t;
    t.year = Number(text.substr(0, 4));
    t.month = Number(text.substr(4, 2));
    t.day = Number(text.substr(6, 2));
    t.hour = Number(text.substr(8, 2));
    t.minute = Number(text.substr(10, 2));
    t.second = Number(text.substr(12, 2));
    // The month check comes before DaysInMonth, so the table is never indexed with a bad month.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    text.remove_prefix(14);

    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        std::size_t n = 0;
        while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
        if (n == 0) return std::nullopt;
        // Milliseconds from the first three digits of the fraction.
        std::string ms(text.substr(0, std::min<std::size_t>(n, 3)));
        ms.resize(3, '0');
        t.millisecond = Number(ms);
        text.remove_prefix(n);
    }
    TimeVal result;
    result.value = EncodeDateTime(t);
    if (text.empty()) return result;
    // A sign and at most five digits, e.g. "+60" gives 60 and "-300" gives -300; without
    // allowOffset, any trailing text fails.
    if (!allowOffset || (text.front() != '+' && text.front() != '-') || text.size() > 6 || !Digits(text.substr(1)))
        return std::nullopt;
    const int minutes = Number(text.substr(1));
    result.offsetMinutes = text.front() == '-' ? -minutes : minutes;
    return result;
}

std::string FormatTimeVal(DateTime value) {
    const CivilTime t = DecodeDateTime(value);
    char text[32];
    int n = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                          t.second);
    // Only nonzero milliseconds are written, e.g. 20240101120000.250, but never
    // 20240101120000.000.
    if (t.millisecond != 0) n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%03d", t.millisecond);
    return std::string(text, static_cast<std::size_t>(n));
}

// E.g. 25569.5 is noon on 1970-01-01 and gives 43200, rounded to the nearest second.
long long UnixSeconds(DateTime value) { return std::llround((value - kUnixEpochDays) * kSecondsPerDay); }

// An offset of +60 makes local time an hour ahead, so 60/1440 of a day is subtracted.
DateTime ShiftToUtc(DateTime value, int offsetMinutes) { return value - offsetMinutes / 1440.0; }

DateTime LocalToUtc(DateTime local) {
    const CivilTime c = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // -1 lets mktime, which reads these fields as local time, work out daylight saving from the
    // rules at that date.
    tm.tm_isdst = -1;
    const std::time_t utc = std::mktime(&tm);
    std::tm back{};
    UtcFieldsOf(utc, back);
    // tm has no milliseconds, so they are carried over from the input unchanged.
    CivilTime u{back.tm_year + 1900, back.tm_mon + 1, back.tm_mday, back.tm_hour, back.tm_min, back.tm_sec,
                c.millisecond};
    return EncodeDateTime(u);
}

}  // namespace quorvel::ftpserver
