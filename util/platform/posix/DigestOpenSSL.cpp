/*
 * Computes MD5 or SHA-1 through OpenSSL's EVP interface: the constructor sets up a context owned
 * by a unique_ptr that frees it, update feeds bytes in, and finish returns the digest.
 */
#include <openssl/evp.h>

#include "util/Digest.h"
#include "util/Errors.h"

namespace quorvel {

struct Digest::State {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context;
};

Digest::Digest(DigestKind kind) : state_(std::make_unique<State>()) {
    state_->context.reset(EVP_MD_CTX_new());
    // Any kind other than Md5 selects SHA-1.
    const EVP_MD* md = kind == DigestKind::Md5 ? EVP_md5() : EVP_sha1();
    if (!state_->context || EVP_DigestInit_ex(state_->context.get(), md, nullptr) != 1)
        throw Error("digest is not available");
}

Digest::~Digest() = default;

void Digest::update(const void* data, std::size_t size) { EVP_DigestUpdate(state_->context.get(), data, size); }

std::vector<unsigned char> Digest::finish() {
    // Sized for the largest digest EVP can produce, then cut to the length actually written, 16
    // bytes for MD5 and 20 for SHA-1.
    std::vector<unsigned char> value(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context.get(), value.data(), &length);
    value.resize(length);
    return value;
}

}  // namespace quorvel
