#pragma once
// Entry data for the archive writer, compressed here rather than by the library: Deflate from a
// faster engine, in pieces of a few megabytes so that memory stays small whatever the file size.
// The library stores the compressed data as it comes.
#include <atomic>
#include <string>
#include <zip.h>

namespace quorvel {

// A source of raw Deflate data for the file at `path` (or, without `deflate`, of its bytes as they
// are, for a stored entry), with its size and CRC-32 for the entry. Null, with the archive's error
// set, when it cannot be made. `cancel` stops reading.
zip_source_t* DeflateFileSource(zip_t* archive, const std::string& path, const std::atomic<bool>* cancel,
                                bool deflate = true);

// Whether Deflate is worth trying on the file at `path`. False only for a file of 1 MiB or more of
// which samples spread over its whole length do not shrink at all (packed textures and sounds), so that
// its entry is stored at once instead of being compressed, found larger and written again.
bool WorthDeflating(const std::string& path);

// One piece of a Deflate stream: `last` ends the stream; any other piece ends on a byte boundary
// with the stream still open, so that pieces compressed apart can simply be put one after the
// other. Exposed for tests.
std::string DeflatePiece(const unsigned char* data, std::size_t size, bool last, int level);

}  // namespace quorvel
