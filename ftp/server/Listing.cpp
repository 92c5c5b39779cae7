/*
 * Turns a Listing that a handler filled into the text lines sent to the client. Shown picks the
 * entries and sorts them once, and both the long and the short form are built from that same view,
 * so they agree on order and on which entries appear. A long line holds an optional block count, a
 * type letter and the three permission triples, fixed link/owner/group columns, a size and a time
 * column. The time column depends on the modification time, the caller's `now` and the "T" switch.
 * Fact lines are built one item at a time from the facts chosen by OPTS MLST and ignore the
 * switches.
 */
#include "ftp/server/Listing.h"

#include <algorithm>
#include <cstdio>

#include "ftp/server/TimeVal.h"

namespace quorvel::ftpserver {

namespace {

constexpr long long kSixMonths = 31'556'952 / 2;  // half a mean Gregorian year, in seconds
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDots(const std::string& name) { return name == "." || name == ".."; }

// Returns pointers into listing.items, so the result is valid only while the listing is alive and
// unchanged. stable_sort keeps the handler's order for entries with equal names.
std::vector<const ListingItem*> Shown(const Listing& listing) {
    std::vector<const ListingItem*> shown;
    const bool all = listing.hasSwitch('a');
    for (const auto& item : listing.items)
        if (all || !IsDots(item.name)) shown.push_back(&item);
    // Names compare as plain std::string bytes, so upper-case names sort before lower-case ones
    // ("B" before "a").
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ListingItem* a, const ListingItem* b) { return a->name < b->name; });
    return shown;
}

std::string TimeColumn(DateTime modified, std::time_t now, bool fullTime) {
    const std::time_t when = static_cast<std::time_t>(UnixSeconds(modified));
    std::tm local{};
    // The fields are filled for the server's local time zone, so the hour shown follows the
    // server's zone even though `modified` is UTC.
    LocalFieldsOf(when, local);
    char text[48];
    // With "T", every entry gets month, day, full clock time with seconds, and year, whatever its
    // age.
    if (fullTime) {
        std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d %04d", kMonths[local.tm_mon], local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
    } else if (when <= now && now - when < kSixMonths) {
        // Recent entries are those modified no later than `now` and less than kSixMonths
        // (15,778,476 s) before it. A file changed 30 days ago shows "mmm dd hh:nn". One stamped
        // in the future, or a year back, falls through to the year form.
        std::snprintf(text, sizeof text, "%s %02d %02d:%02d", kMonths[local.tm_mon], local.tm_mday, local.tm_hour,
                      local.tm_min);
    } else {
        // Two blanks before the four-digit year make "dd  yyyy" exactly as wide as "dd hh:nn", so
        // the name column stays aligned.
        std::snprintf(text, sizeof text, "%s %02d  %04d", kMonths[local.tm_mon], local.tm_mday, local.tm_year + 1900);
    }
    return text;
}

}  // namespace

std::vector<std::string> FormatLongListing(const Listing& listing, std::time_t now) {
    const auto shown = Shown(listing);
    unsigned long long total = 0;
    // Only shown entries count toward the total, so "." and ".." add their blocks only with "a".
    // The sum is 64-bit, so many 32-bit counts cannot wrap.
    for (const auto* item : shown) total += item->blocks;

    std::vector<std::string> lines;
    lines.push_back("total " + std::to_string(total));
    // Session's list copies only l, a and T from the client, so the block column appears only when
    // a handler adds "s" itself.
    const bool blocks = listing.hasSwitch('s'), fullTime = listing.hasSwitch('T');
    for (const auto* item : shown) {
        std::string line;
        char number[64];
        if (blocks) {
            std::snprintf(number, sizeof number, "%4u ", item->blocks);
            line += number;
        }
        const bool folder = item->type == ItemType::Folder;
        // Only folders get 'd'; any other item type is shown as a regular file.
        line += folder ? 'd' : '-';
        line += item->ownerPermissions + item->groupPermissions + item->otherPermissions;
        // Every line has link count 1 and owner and group "root". A folder always shows size 512,
        // whatever its size field holds.
        std::snprintf(number, sizeof number, " %3d %-8s %-8s %8llu ", 1, "root", "root",
                      folder ? 512ULL : static_cast<unsigned long long>(item->size));
        line += number;
        line += TimeColumn(item->modified, now, fullTime);
        line += ' ';
        line += item->name;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> FormatShortListing(const Listing& listing) {
    std::vector<std::string> names;
    for (const auto* item : Shown(listing)) names.push_back(item->name);
    return names;
}

// Facts appear in the fixed order size, type, modify, whatever order OPTS MLST named them in. With
// no fact chosen, the line is a single blank followed by the name.
std::string FormatFactLine(const ListingItem& item, const MlstFacts& facts) {
    std::string line;
    if (facts.size) line += "size=" + std::to_string(item.size) + ";";
    if (facts.type) {
        // The name is checked before the item type, so "." is reported as cdir and ".." as pdir
        // even if the handler marked them as files.
        const char* type = item.name == "."                  ? "cdir"
                           : item.name == ".."               ? "pdir"
                           : item.type == ItemType::Folder ? "dir"
                                                             : "file";
        line += std::string("type=") + type + ";";
    }
    if (facts.modify) line += "modify=" + FormatTimeVal(item.modified) + ";";
    return line + " " + item.name;
}

}  // namespace quorvel::ftpserver
