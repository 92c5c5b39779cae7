#pragma once
// The time form of the time commands: 14 digits YYYYMMDDhhmmss, optionally "." and a fraction
// of a second; in MDTM's setting form an offset in minutes may follow ("+60", "-300").
#include <optional>
#include <string>
#include <string_view>

#include "util/DateTime.h"

namespace quorvel::ftpserver {

struct TimeVal {
    DateTime value = 0;
    std::optional<int> offsetMinutes;
};

// A calendar-valid time; the offset only when `allowOffset`.
std::optional<TimeVal> ParseTimeVal(std::string_view text, bool allowOffset = false);
// 14 digits, then "." and three digits when the milliseconds are not 0.
std::string FormatTimeVal(DateTime value);
// The server's local time to UTC, by the time-zone rules at that moment.
DateTime LocalToUtc(DateTime local);
// A time taken with an offset (local = UTC + offset) to UTC.
DateTime ShiftToUtc(DateTime value, int offsetMinutes);
// Seconds since 1970 of a UTC date-time, for the local-time display of listings.
long long UnixSeconds(DateTime value);

}  // namespace quorvel::ftpserver
