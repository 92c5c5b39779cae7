/*
 * Checks extracted addon files against the keys in the server list. VerifyItem walks the server
 * table for the rows of one download name, resolves each addon name to its landed path, and
 * compares a key (taken from the written-keys map when present, otherwise hashed from the file)
 * without regard to case. VerifyItems runs VerifyItem for every delivered item that has not
 * failed, on up to four threads. It then goes through the items in order, moving each failure into
 * its item, logging it and counting it. AssignExtractionFailures hands earlier extraction failures
 * to items by the " from <name>" ending of their messages.
 */
#include "client/Verify.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <thread>

#include "client/Extract.h"
#include "util/FileMD5.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// Strings of different lengths never match, and letters compare by upper case, so "a1B2" equals
// "A1b2".
bool SameKey(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::toupper(x) == std::toupper(y);
    });
}

// The parts of a listed addon name below the extract folder. Listed names start at the game
// folder's root, where extraction writes: "\AddOns\a.pbo".
std::optional<std::vector<std::string>> LandedParts(const std::string& addonName) {
    // Leading separators are skipped: "\AddOns\a.pbo" becomes "AddOns\a.pbo". A name made only of
    // separators gives npos, which is clamped to the size and yields an empty view.
    const std::size_t start = std::min(addonName.find_first_not_of("\\/"), addonName.size());
    return SafeEntryParts(std::string_view(addonName).substr(start));
}

// The key of the file at `path`: as the run that wrote it keyed it, or read from the file.
std::string KeyOfLanded(const std::string& path, const std::string& addonName, const WrittenKeys* written) {
    if (written) {
        // Reached only after LandedPath found a path for the same name, so the parts are present.
        const auto keyed = written->find(WrittenKeyPath(*LandedParts(addonName)));
        if (keyed != written->end()) return keyed->second;
    }
    return FileMD5Hex(path);
}

}  // namespace

std::string LandedPath(const std::string& extractFolder, const std::string& addonName) {
    const auto parts = LandedParts(addonName);
    if (!parts) return {};
    std::string path = extractFolder;
    for (const auto& part : *parts) path = JoinPath(path, part);
    return path;
}

std::vector<Outcome> VerifyItem(const ServerAddonList& server, const std::string& downloadName,
                                const std::string& extractFolder, const WrittenKeys* written) {
    std::vector<Outcome> failures;
    const Grid& table = server.table;
    // Rows run from 1 through rowCount inclusive. Column 2 holds the download name, column 0 the
    // addon name and column 1 its key.
    for (int row = 1; row <= table.rowCount(); ++row) {
        if (table.cell(2, row) != downloadName) continue;
        const std::string& name = table.cell(0, row);
        const std::string& key = table.cell(1, row);
        const auto failed = [&](std::string cause) {
            failures.push_back(Outcome::Failure("Verify failed : " + name + " from " + downloadName, std::move(cause)));
        };
        const std::string path = LandedPath(extractFolder, name);
        // The folder check comes before the existence check, so no path outside the folder is
        // looked at.
        if (path.empty()) {
            failed("the name leads outside the extract folder");
            continue;
        }
        if (!FileExists(path)) {
            failed("missing after extraction");
            continue;
        }
        try {
            const std::string landed = KeyOfLanded(path, name, written);
            if (!SameKey(landed, key)) failed("its key is " + landed + ", the host lists " + key);
        } catch (const std::exception& e) {
            failed(e.what());
        }
    }
    return failures;
}

void AssignExtractionFailures(std::vector<ItemResult>& items, std::vector<Outcome> failures) {
    for (auto& failure : failures) {
        const auto owner = std::find_if(items.begin(), items.end(), [&](const ItemResult& item) {
            // The leading space keeps item "s.zip" from claiming "... from mods.zip". The first
            // matching item takes the failure.
            return failure.message().ends_with(" from " + item.name);
        });
        if (owner != items.end()) {
            owner->failures.push_back(std::move(failure));
            continue;
        }
        for (auto& item : items)
            if (item.delivered) item.failures.push_back(failure);
    }
}

namespace {

// The items still good, checked on up to one thread per core (each reads its addon files whole),
// each item's failures at its own place.
std::vector<std::vector<Outcome>> CheckEach(const std::vector<ItemResult>& items, const ServerAddonList& server,
                                            const std::string& extractFolder, const WrittenKeys* written) {
    // One slot per item, so each thread writes only the slots it was handed through `next`, and no
    // lock is needed. Skipped items keep an empty vector.
    std::vector<std::vector<Outcome>> results(items.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < items.size(); i = next++) {
            if (!items[i].delivered || !items[i].failures.empty()) continue;
            try {
                results[i] = VerifyItem(server, items[i].name, extractFolder, written);
            } catch (const std::exception& e) {
                results[i] = {Outcome::Failure("Verify failed : " + items[i].name, e.what())};
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        // 8 cores give 3 helpers plus the caller. A hardware_concurrency of 0 clamps to 1, which
        // leaves the caller alone. The jthreads join at the end of the block, before results are
        // read.
        for (unsigned t = 1; t < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++t) helpers.emplace_back(work);
        work();
    }
    return results;
}

}  // namespace

VerifyCounts VerifyItems(std::vector<ItemResult>& items, const ServerAddonList& server,
                         const std::string& extractFolder, LogSink& clientLog, const WrittenKeys* written) {
    std::vector<std::vector<Outcome>> checked = CheckEach(items, server, extractFolder, written);
    VerifyCounts counts;
    for (std::size_t i = 0; i < items.size(); ++i) {
        ItemResult& item = items[i];
        // Same condition as in CheckEach, so only these items have results. They are logged in
        // item order, whatever order the threads finished in.
        if (item.delivered && item.failures.empty()) {
            for (auto& failure : checked[i]) {
                clientLog.append(failure.describe());
                item.failures.push_back(std::move(failure));
            }
        }
        // Each item counts once in listed and in exactly one of verified or failed. For example, 3
        // items, 2 delivered, one mismatch gives 3 listed, 2 delivered, 1 verified, 2 failed.
        ++counts.listed;
        counts.delivered += item.delivered;
        if (item.delivered && item.failures.empty()) ++counts.verified;
        else ++counts.failed;
    }
    clientLog.append("Sync : " + std::to_string(counts.listed) + " items listed, " + std::to_string(counts.delivered) +
                     " delivered, " + std::to_string(counts.verified) + " verified, " + std::to_string(counts.failed) +
                     " failed");
    return counts;
}

}  // namespace quorvel
