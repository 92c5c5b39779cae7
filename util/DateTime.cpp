// Placeholder so that everything links while this is being built; replaced by the real code.
#include "util/DateTime.h"
#include "util/Errors.h"

namespace quorvel {

namespace {
[[noreturn]] void NotBuilt() { throw Error("not built yet"); }
}  // namespace

DateTime FileTimeToDateTime(FileTime) { NotBuilt(); }
FileTime DateTimeToFileTime(DateTime) { NotBuilt(); }
DateTime GetFileModifiedDate(const std::string&) { NotBuilt(); }
DateTime EncodeDateTime(const CivilTime&) { NotBuilt(); }
CivilTime DecodeDateTime(DateTime) { NotBuilt(); }
FileTime FileTimeFromUnix(const std::timespec&) { NotBuilt(); }
std::timespec UnixFromFileTime(FileTime) { NotBuilt(); }
std::string LongTimeNow() { NotBuilt(); }
}  // namespace quorvel
