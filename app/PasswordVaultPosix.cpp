// Passwords sealed with AES-256-GCM under a random key kept in the user's private folder.
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/PasswordVault.h"
#include "util/Errors.h"
#include "util/SettingsLocation.h"

namespace quorvel {

namespace {

// Stored layout is nonce, then ciphertext, then tag. GCM adds no padding, so a 5-byte password
// seals into 12 + 5 + 16 = 33 bytes.
constexpr std::size_t kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16;
using Key = std::array<unsigned char, kKeyBytes>;

// Lets unique_ptr free the cipher context on every exit, including the throw after a failed step
// in seal.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Owns one descriptor and closes it at scope exit. Copying is deleted so it is closed only once; a
// negative value from a failed open is never closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<Key> ReadKey(const std::string& file) {
    // O_NOFOLLOW makes the open fail when the key path is a symbolic link.
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return std::nullopt;
    Key key{};
    std::size_t got = 0;
    while (got < key.size()) {
        ssize_t n = ::read(fd.get(), key.data() + got, key.size() - got);
        // An interrupted read is retried. Reaching end of file before 32 bytes, or any other
        // error, gives no key.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    char extra;
    if (::read(fd.get(), &extra, 1) != 0) return std::nullopt;  // not a key of ours
    return key;
}

// O_EXCL creates the file only if it is absent. On EEXIST another caller made the key meanwhile,
// so that key is read instead and both callers end up with the same key.
std::optional<Key> CreateKey(const std::string& file) {
    auto slash = file.rfind('/');
    // slash > 0 skips creating a folder for a file directly under the root, such as
    // "/password.key".
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(file.substr(0, slash))) return std::nullopt;
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (fd.get() < 0) return errno == EEXIST ? ReadKey(file) : std::nullopt;
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
    // On a short write or failed fsync the file is removed. Otherwise a partial key would stay
    // behind, ReadKey would reject it, and O_EXCL would stop any later attempt from making a new
    // one.
    if (::write(fd.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size()) || ::fsync(fd.get()) != 0) {
        ::unlink(file.c_str());
        return std::nullopt;
    }
    return key;
}

}  // namespace

// Creates parents before children, each with mode 0700. An existing path succeeds only if it is a
// directory, and its permissions are left as they are. EEXIST counts as success when another
// caller created the folder first.
bool MakePrivateFolder(const std::string& folder) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateFolder(folder.substr(0, slash))) return false;
    return ::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

PasswordVault::PasswordVault(std::string keyFile)
    : keyFile_(keyFile.empty() ? UserConfigFolder() + "/password.key" : std::move(keyFile)) {}

std::vector<unsigned char> PasswordVault::seal(const std::string& password) const {
    auto key = ReadKey(keyFile_);
    if (!key) key = CreateKey(keyFile_);
    // The message names the key file even when the key was there and only random bytes could not
    // be had.
    if (!key) throw Error("Unable to write to " + keyFile_);

    // Sized in advance: the ciphertext is exactly as long as the password, so body + len + tail
    // ends where the tag starts.
    std::vector<unsigned char> out(kNonceBytes + password.size() + kTagBytes);
    unsigned char* nonce = out.data();
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + password.size();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, tail = 0;
    // The steps short-circuit in order. Each call draws a fresh random nonce, so the same password
    // seals differently every time.
    bool ok = ctx && RAND_bytes(nonce, kNonceBytes) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(password.data()),
                                static_cast<int>(password.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
    if (!ok) throw Error("Unable to write to " + keyFile_);
    return out;
}

std::optional<std::string> PasswordVault::unseal(const std::vector<unsigned char>& sealed) const {
    // Only reads the key and never creates one, so revealing on a machine without the key gives
    // nothing and writes nothing.
    auto key = ReadKey(keyFile_);
    // Fewer than 28 bytes cannot hold a nonce and a tag. An empty password seals into exactly 28.
    if (sealed.size() < kNonceBytes + kTagBytes || !key) return std::nullopt;

    std::vector<unsigned char> bytes = sealed;
    const std::size_t bodySize = bytes.size() - kNonceBytes - kTagBytes;
    unsigned char* nonce = bytes.data();
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + bodySize;
    std::string plain(bodySize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, tail = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), out, &len, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) == 1;
    if (!ok) return std::nullopt;
    return plain;
}

}  // namespace quorvel
