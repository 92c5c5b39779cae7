/*
 * Joins the key cache to the key pipeline: the loaded cache feeds the workers, and each key taken
 * goes into a fresh cache that keep writes out.
 */
#include "inventory/AddonKeys.h"

namespace quorvel {

// Members start in declaration order, so file_ is set before known_ loads from it, and known_
// exists before the pipeline keeps its address.
AddonKeys::AddonKeys(const std::string& gameFolder, std::vector<std::string> paths, bool rehash,
                     std::int64_t scanStartNs)
    : gameFolder_(gameFolder),
      file_(KeyCache::FileFor(gameFolder)),
      known_(rehash ? KeyCache() : KeyCache::Load(file_, gameFolder)),
      next_(scanStartNs),
      pipeline_(std::move(paths), KeyPipeline::DefaultWorkers(), kAhead, &known_) {}

std::string AddonKeys::take(std::size_t index) {
    KeyPipeline::Keyed keyed = pipeline_.takeKeyed(index);
    next_.record(pipeline_.path(index), keyed.facts, keyed.key);
    if (keyed.fromCache) ++fromCache_;
    return std::move(keyed.key);
}

void AddonKeys::keep() const { next_.save(file_, gameFolder_); }

}  // namespace quorvel
