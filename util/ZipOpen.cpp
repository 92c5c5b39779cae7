#include "util/ZipOpen.h"

#include <mutex>

namespace quorvel {

namespace {

// Any open sets the library's shared values up, whatever becomes of it: an empty archive in
// memory needs no file. call_once makes what it wrote visible to every thread that opens later.
void MakeFirstOpen() {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (source) {
        if (zip_t* zip = zip_open_from_source(source, 0, &error))
            zip_discard(zip);
        else
            zip_source_free(source);
    }
    zip_error_fini(&error);
}

}  // namespace

zip_t* OpenZip(const char* path, int flags, int* error) {
    static std::once_flag firstOpen;
    std::call_once(firstOpen, MakeFirstOpen);
    return zip_open(path, flags, error);
}

}  // namespace quorvel
