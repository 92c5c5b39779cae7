// Unpacks every archive of a folder through "Extract the Zip's", as a player's client does
// after downloading them.
//   unzip_bench DOWNLOAD_FOLDER EXTRACT_FOLDER
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client/Mismatch.h"
#include "util/TextLog.h"

namespace {

// Any message at all marks the run as failed and goes to standard error.
class Frontend final : public quorvel::Frontend {
public:
    void showMessage(quorvel::Notice, const std::string& text) override {
        std::cerr << text << std::endl;
        failed = true;
    }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: unzip_bench DOWNLOAD_FOLDER EXTRACT_FOLDER\n";
        return 2;
    }
    quorvel::ExtractRequest request;
    request.foldersPicked = true;
    request.downloadFolder = argv[1];
    request.extractFolder = argv[2];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".zip") names.push_back(entry.path().filename().string());
    // Sorted so the archives are extracted in the same order whatever order the folder lists them
    // in.
    std::sort(names.begin(), names.end());
    // Every archive is ticked, so each one is extracted.
    for (const auto& name : names) request.items.push_back({name, true});

    Frontend ui;
    quorvel::TextLog log;
    std::vector<quorvel::Outcome> failures;
    try {
        failures = quorvel::ExtractTheZips(request, log, nullptr, ui);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    for (const auto& line : log.lines()) std::cerr << line << std::endl;
    for (const auto& failure : failures) std::cerr << failure.describe() << std::endl;
    // The run fails on any message, any logged line or any failure; a clean extraction logs
    // nothing.
    return ui.failed || log.lineCount() > 0 || !failures.empty() ? 1 : 0;
}
