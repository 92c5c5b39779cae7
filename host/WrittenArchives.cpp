/*
 * Remembers each written archive's file facts and addon key per upload folder in a KeyCache file.
 * Load fills it from an earlier run, record notes an archive after it is written, unchanged
 * compares present facts and key with that record, and save writes everything back.
 */
#include "host/WrittenArchives.h"

#include <utility>

#include "util/FileMD5.h"
#include "util/Paths.h"

namespace quorvel {

namespace {
constexpr const char* kCacheKind = "archives";
}  // namespace

WrittenArchives::WrittenArchives(std::string uploadFolder)
    : folder_(std::move(uploadFolder)), file_(KeyCache::FileFor(folder_, kCacheKind)) {}

WrittenArchives WrittenArchives::Load(const std::string& uploadFolder) {
    WrittenArchives written(uploadFolder);
    written.archives_ = KeyCache::Load(written.file_, uploadFolder);
    return written;
}

// A missing archive, or one whose facts no longer match a record, gives false before the key is
// compared.
bool WrittenArchives::unchanged(const std::string& name, const std::string& key) const {
    const auto facts = FileFactsOf(JoinPath(folder_, name));
    if (!facts) return false;
    const std::string* recorded = archives_.find(name, *facts);
    return recorded && *recorded == key;
}

void WrittenArchives::record(const std::string& name, const std::string& key) {
    // An archive whose facts cannot be read goes unrecorded, so a later run gets the full check.
    if (const auto facts = FileFactsOf(JoinPath(folder_, name))) archives_.recordWritten(name, *facts, key);
}

void WrittenArchives::save() const {
    if (!file_.empty()) archives_.save(file_, folder_);
}

}  // namespace quorvel
