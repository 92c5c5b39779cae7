// Control-connection bytes through the FTP server's line reader, command parser, path
// resolution, data-port and time arguments, reply forms and the upload-folder confinement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "ftp/server/CommandLine.h"
#include "ftp/server/DataChannel.h"
#include "ftp/server/FtpPath.h"
#include "ftp/server/Replies.h"
#include "ftp/server/TimeVal.h"
#include "host/FileService.h"

namespace {

using namespace quorvel;
using namespace quorvel::ftpserver;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// An upload folder holding one file, made once for the whole run.
const std::string& UploadFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/quorvel-fuzz-XXXXXX";
        std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        FILE* f = std::fopen((made + "/a.zip").c_str(), "w");
        if (f) std::fclose(f);
        return made;
    }();
    return folder;
}

bool HasDotDotPart(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

void Exercise(const LineReader::Line& line) {
    Check(line.text.size() <= kMaxCommandLine);
    const Command command = ParseCommand(line.text);

    const std::string path = ResolveFtpPath("/", command.argument);
    Check(!path.empty() && path.front() == '/');
    Check(!HasDotDotPart(path));
    Check(path.find("//") == std::string::npos);
    Check(path.find('\\') == std::string::npos);
    const std::string folder = ResolveFolderPath("/", command.argument);
    Check(folder.back() == '/');

    if (const auto real = ConfinedLocalName(UploadFolder(), path)) {
        Check(real->compare(0, UploadFolder().size(), UploadFolder()) == 0);
    }

    if (const auto target = ParsePortArgument(command.argument)) Check(target->family() != 0);
    SocketAddress eprt;
    ParseEprtArgument(command.argument, eprt);
    if (const auto time = ParseTimeVal(command.argument, true)) FormatTimeVal(time->value);

    // Whatever a message holds, a reply is whole lines that each begin with the code.
    const std::string reply = FormatReply(ReplyCode::ActionNotTaken, command.argument);
    std::size_t at = 0;
    while (at < reply.size()) {
        const std::size_t end = reply.find("\r\n", at);
        Check(end != std::string::npos);
        Check(reply.compare(at, 3, "550") == 0);
        Check(reply.find('\n', at) == end + 1 && reply.find('\r', at) == end);
        at = end + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LineReader reader;
    // Fed in two pieces, so that a line split between reads is covered too.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    reader.feed(bytes.substr(0, cut));
    while (reader.hasLine()) Exercise(reader.take());
    reader.feed(bytes.substr(cut));
    while (reader.hasLine()) Exercise(reader.take());
    return 0;
}
