/*
 * Computes MD5 and SHA-1 through Windows CNG: the algorithm providers are function statics, each
 * Digest holds its own hash object and the digest length read from the provider, and finish writes
 * that many bytes.
 */
#include <windows.h>
#include <bcrypt.h>

#include "util/Digest.h"
#include "util/Errors.h"

namespace quorvel {

// The algorithm providers are opened once per process and shared by every digest.
namespace {
BCRYPT_ALG_HANDLE Provider(DigestKind kind) {
    static const auto open = [](LPCWSTR name) {
        BCRYPT_ALG_HANDLE handle = nullptr;
        return BCryptOpenAlgorithmProvider(&handle, name, nullptr, 0) >= 0 ? handle : nullptr;
    };
    // Static locals are set up once, safely across threads, on the first call; a provider that
    // fails to open stays nullptr, so every later constructor of that kind throws.
    static const BCRYPT_ALG_HANDLE md5 = open(BCRYPT_MD5_ALGORITHM), sha1 = open(BCRYPT_SHA1_ALGORITHM);
    return kind == DigestKind::Md5 ? md5 : sha1;
}
}  // namespace

struct Digest::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG length = 0;
    ~State() {
        // The hash object is released only if it was created.
        if (hash) BCryptDestroyHash(hash);
    }
};

Digest::Digest(DigestKind kind) : state_(std::make_unique<State>()) {
    const BCRYPT_ALG_HANDLE provider = Provider(kind);
    ULONG written = 0;
    // Negative NTSTATUS values are failures.
    if (!provider || BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0) < 0 ||
        BCryptGetProperty(provider, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&state_->length),
                          sizeof state_->length, &written, 0) < 0)
        throw Error("digest is not available");
}

Digest::~Digest() = default;

void Digest::update(const void* data, std::size_t size) {
    // BCryptHashData takes at most 4 GiB minus one byte per call.
    auto bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // Pieces of 1 GiB stay well within a ULONG: 3 GiB of data goes in three calls.
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 0x40000000));
        BCryptHashData(state_->hash, bytes, piece, 0);
        bytes += piece;
        size -= piece;
    }
}

std::vector<unsigned char> Digest::finish() {
    // The length is the one the provider reported, 16 bytes for MD5 and 20 for SHA-1.
    std::vector<unsigned char> value(state_->length);
    BCryptFinishHash(state_->hash, value.data(), state_->length, 0);
    return value;
}

}  // namespace quorvel
