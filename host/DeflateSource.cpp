#include "host/DeflateSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "util/UniqueFd.h"
#ifdef _WIN32
#include <io.h>

#include "util/platform/windows/WinText.h"
#endif

namespace quorvel {

namespace {

constexpr std::size_t kPiece = 2 * 1024 * 1024;
constexpr int kLevel = 6;

#ifdef _WIN32
// Wide-character names, so that names outside ASCII are found; no line-end translation.
int OpenForReading(const std::string& path) { return ::_wopen(win::Widen(path).c_str(), _O_RDONLY | _O_BINARY); }

bool SizeOf(const std::string& path, std::uint64_t& size) {
    struct _stat64 st {};
    if (::_wstat64(win::Widen(path).c_str(), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// Whether anything follows `offset`, leaving the descriptor where the next read starts.
bool AnythingAfter(int fd, std::uint64_t offset) {
    char probe;
    const bool more = ::_read(fd, &probe, 1) != 0;
    ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET);
    return more;
}

bool ReadAt(int fd, std::uint64_t offset, unsigned char* data, std::size_t size) {
    if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return false;
    return ::_read(fd, data, static_cast<unsigned>(size)) == static_cast<int>(size);
}
#else
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

bool SizeOf(const std::string& path, std::uint64_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool ReadAt(int fd, std::uint64_t offset, unsigned char* data, std::size_t size) {
    return ::pread(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

bool AnythingAfter(int fd, std::uint64_t offset) {
    char probe;
    return ::pread(fd, &probe, 1, static_cast<off_t>(offset)) != 0;
}
#endif

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Where in a complete Deflate stream (bit positions, least significant bit first) the header of
// its final block starts and where the stream ends. The blocks are walked by inflating the piece
// into a small window that is thrown away.
struct StreamShape {
    std::uint64_t finalHeaderBit = 0, endBit = 0;
};

StreamShape ShapeOf(const std::string& stream) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    std::vector<unsigned char> window(64 * 1024);
    StreamShape shape;
    bool ended = false;
    for (;;) {
        z.next_out = window.data();
        z.avail_out = static_cast<uInt>(window.size());
        const int result = inflate(&z, Z_BLOCK);
        // Bits read ahead but not used yet count back from the bytes taken.
        const std::uint64_t at = 8 * std::uint64_t{z.total_in} - (z.data_type & 63);
        if (result == Z_STREAM_END) {
            if (!ended) throw std::runtime_error("Deflate stream end not seen");
            return shape;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) throw std::runtime_error("Deflate stream not understood");
        if (result == Z_BUF_ERROR && z.avail_in == 0) throw std::runtime_error("Deflate stream cut short");
        // Stopped at a block boundary: after an ordinary block the next block's header starts
        // here; after the final one, the stream's data end here.
        if (z.data_type & 128) {
            if (z.data_type & 64) {
                shape.endBit = at;
                ended = true;
            } else {
                shape.finalHeaderBit = at;
            }
        }
    }
}

std::string PieceWith(libdeflate_compressor* compressor, const unsigned char* data, std::size_t size, bool last) {
    std::string stream(libdeflate_deflate_compress_bound(compressor, size) + 8, '\0');
    const std::size_t made = libdeflate_deflate_compress(compressor, data, size, stream.data(), stream.size());
    if (made == 0) throw std::runtime_error("Deflate output did not fit");
    stream.resize(made);
    if (last) return stream;
    // The final block becomes an ordinary one, and an empty stored block brings the stream to a
    // byte boundary: 3 header bits, padding, then LEN 0 and NLEN 0xFFFF.
    const StreamShape shape = ShapeOf(stream);
    stream[shape.finalHeaderBit / 8] =
        static_cast<char>(stream[shape.finalHeaderBit / 8] & ~(1 << (shape.finalHeaderBit % 8)));
    const std::uint64_t bits = shape.endBit + 3;
    stream.resize((bits + 7) / 8, '\0');
    // The bits after the data in its last byte are cleared: they become the stored block's
    // header (BFINAL 0, BTYPE 00) and its padding.
    if (shape.endBit % 8)
        stream[shape.endBit / 8] = static_cast<char>(stream[shape.endBit / 8] & ((1 << (shape.endBit % 8)) - 1));
    stream.append("\x00\x00\xff\xff", 4);
    return stream;
}

// The file behind one entry, read and compressed a piece at a time as the library asks for data.
class DeflateFile {
public:
    DeflateFile(const std::string& path, std::uint64_t size, const std::atomic<bool>* cancel, bool deflate)
        : path_(path), cancel_(cancel), deflate_(deflate), size_(size) {
        if (deflate_) {
            compressor_.reset(libdeflate_alloc_compressor(kLevel));
            if (!compressor_) throw std::bad_alloc();
        }
    }

    zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_OPEN: return open();
            case ZIP_SOURCE_READ: return read(static_cast<char*>(data), length);
            case ZIP_SOURCE_CLOSE:
                fd_.reset();
                return 0;
            case ZIP_SOURCE_STAT: return stat(static_cast<zip_stat_t*>(data), length);
            case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_FREE:
                delete this;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

private:
    zip_int64_t fail(int zipError, int systemError) {
        zip_error_set(&error_, zipError, systemError);
        return -1;
    }

    zip_int64_t open() {
        fd_ = UniqueFd(OpenForReading(path_));
        if (!fd_) return fail(ZIP_ER_OPEN, errno);
        read_ = 0;
        crc_ = 0;
        ended_ = false;
        pending_.clear();
        offset_ = 0;
        return 0;
    }

    // Compresses the next piece of the file; the piece that reaches the end of the file ends the stream.
    bool refill() {
        input_.resize(kPiece);
        std::size_t got = 0;
        while (got < input_.size()) {
            if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
                fail(ZIP_ER_CANCELLED, 0);
                return false;
            }
            const ssize_t n = ::read(fd_.get(), input_.data() + got, input_.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fail(ZIP_ER_READ, errno);
                return false;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        read_ += got;
        crc_ = libdeflate_crc32(crc_, input_.data(), got);
        // A short piece is the end of the file; a full one is the end only if nothing follows.
        bool last = got < input_.size();
        if (!last) last = !AnythingAfter(fd_.get(), read_);
        try {
            if (deflate_)
                pending_ = PieceWith(compressor_.get(), input_.data(), got, last);
            else
                pending_.assign(reinterpret_cast<const char*>(input_.data()), got);
        } catch (const std::exception&) {
            fail(ZIP_ER_INTERNAL, 0);
            return false;
        }
        offset_ = 0;
        ended_ = last;
        return true;
    }

    zip_int64_t read(char* out, zip_uint64_t length) {
        zip_uint64_t done = 0;
        while (done < length) {
            if (offset_ == pending_.size()) {
                if (ended_) break;
                if (!refill()) return -1;
                continue;
            }
            const std::size_t n = std::min<std::size_t>(pending_.size() - offset_, length - done);
            std::memcpy(out + done, pending_.data() + offset_, n);
            offset_ += n;
            done += n;
        }
        return static_cast<zip_int64_t>(done);
    }

    zip_int64_t stat(zip_stat_t* st, zip_uint64_t length) {
        if (length < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
        zip_stat_init(st);
        st->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_SIZE;
        st->comp_method = deflate_ ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
        st->size = ended_ ? read_ : size_;
        if (ended_) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = crc_;
        }
        return sizeof(zip_stat_t);
    }

    std::string path_;
    const std::atomic<bool>* cancel_;
    bool deflate_;
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor_;
    zip_error_t error_{};
    UniqueFd fd_;
    std::uint64_t size_ = 0, read_ = 0;
    std::uint32_t crc_ = 0;
    bool ended_ = false;
    std::vector<unsigned char> input_;
    std::string pending_;
    std::size_t offset_ = 0;
};

zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<DeflateFile*>(state)->command(data, length, cmd);
}

}  // namespace

zip_source_t* DeflateFileSource(zip_t* archive, const std::string& path, const std::atomic<bool>* cancel,
                                bool deflate) {
    std::uint64_t size = 0;
    if (!SizeOf(path, size)) {
        zip_error_set(zip_get_error(archive), ZIP_ER_OPEN, errno);
        return nullptr;
    }
    auto* file = new DeflateFile(path, size, cancel, deflate);
    zip_source_t* source = zip_source_function(archive, Callback, file);
    if (!source) delete file;
    return source;
}

bool WorthDeflating(const std::string& path) {
    // One sample per 256 KiB, 8 to 128 of them, from the first bytes to the last: a file that
    // mixes runs of both kinds is seldom taken for noise, and a file that shrinks costs about a
    // sixteenth more work.
    constexpr std::uint64_t kSampleFrom = 1024 * 1024, kSampleEvery = 256 * 1024;
    constexpr std::size_t kSample = 16 * 1024;
    constexpr std::uint64_t kMinSamples = 8, kMaxSamples = 128;
    std::uint64_t size = 0;
    if (!SizeOf(path, size) || size < kSampleFrom) return true;
    const UniqueFd fd(OpenForReading(path));
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(kLevel));
    if (!fd || !compressor) return true;
    const std::uint64_t samples = std::clamp<std::uint64_t>(size / kSampleEvery, kMinSamples, kMaxSamples);
    std::vector<unsigned char> sample(kSample), out(libdeflate_deflate_compress_bound(compressor.get(), kSample));
    for (std::uint64_t k = 0; k < samples; ++k) {
        const std::uint64_t offset = k * (size - kSample) / (samples - 1);
        if (!ReadAt(fd.get(), offset, sample.data(), kSample)) return true;
        // Output that does not fit in fewer bytes than the sample is none: the sample did not shrink.
        if (libdeflate_deflate_compress(compressor.get(), sample.data(), kSample, out.data(), kSample - 1) != 0)
            return true;
    }
    return false;
}

std::string DeflatePiece(const unsigned char* data, std::size_t size, bool last, int level) {
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) throw std::bad_alloc();
    return PieceWith(compressor.get(), data, size, last);
}

}  // namespace quorvel
