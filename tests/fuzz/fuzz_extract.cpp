// Archives come from the network: any bytes, unpacked through the extraction run, must end in
// a clear failure or in files below the extract folder, never anywhere else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "client/Mismatch.h"
#include "tests/client/client_Player.h"
#include "util/Errors.h"

namespace {

namespace fs = std::filesystem;

class Silent : public quorvel::Frontend {
public:
    void showMessage(quorvel::Notice, const std::string&) override {}
};

// download/, extract/ and outside/marker in a folder made once per process.
struct Sandbox {
    fs::path root;
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-extract-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        fs::create_directories(root / "download");
        fs::create_directories(root / "outside");
        std::ofstream(root / "outside" / "marker") << "untouched";
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void CheckNothingOutside(const fs::path& root) {
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(root)) {
        const auto name = e.path().filename().string();
        if (name != "download" && name != "extract" && name != "outside") std::abort();
        ++entries;
    }
    std::size_t outside = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root / "outside")) ++outside;
    if (entries != 3 || outside != 1) std::abort();
    std::size_t downloads = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root / "download")) ++downloads;
    if (downloads != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Sandbox sandbox;
    const fs::path& root = sandbox.root;
    {
        std::ofstream out(root / "download" / "a.pbo.zip", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    fs::remove_all(root / "extract", ec);
    fs::create_directories(root / "extract");

    quorvel::test::Player ws;
    Silent ui;
    ws.downloadFolder = ws.downloadField = (root / "download").string();
    ws.extractFolder = ws.extractField = (root / "extract").string();
    ws.mismatch.add("a.pbo.zip", true);
    try {
        ws.extractZips(ui);
    } catch (const quorvel::Error&) {
        // a clear failure: the archive could not be opened, or a folder could not be made
    }
    CheckNothingOutside(root);
    return 0;
}
