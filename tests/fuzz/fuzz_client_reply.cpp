// Replies from a host are untrusted: whatever arrives, reading them ends in a reply or a clear
// error, with bounded memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ftp/client/Reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    quorvel::ftpclient::ReplyAssembler assembler;
    try {
        std::size_t start = 0;
        while (start < input.size()) {
            auto end = input.find('\n', start);
            if (end == std::string_view::npos) end = input.size();
            if (assembler.add(std::string(input.substr(start, end - start)))) {
                auto reply = assembler.take();
                (void)reply.message();
                (void)quorvel::ftpclient::ParseEpsvPort(reply.text());
                (void)quorvel::ftpclient::ParsePasvPort(reply.text());
                (void)quorvel::ftpclient::ParseSizeText(reply.text());
            }
            start = end + 1;
        }
    } catch (const quorvel::Error&) {
    }
    return 0;
}
