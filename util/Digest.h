#pragma once
// MD5 and SHA-1 of data given in pieces. OpenSSL computes them on POSIX, the platform's own
// cryptography (BCrypt) on Windows.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

enum class DigestKind { Md5, Sha1 };

class Digest {
public:
    explicit Digest(DigestKind kind);  // throws Error when the platform lacks the algorithm
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(const void* data, std::size_t size);
    std::vector<unsigned char> finish();  // once; the object takes no more data afterwards

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Upper-case hexadecimal digits, two per byte.
std::string HexUpper(const std::vector<unsigned char>& bytes);

}  // namespace quorvel
