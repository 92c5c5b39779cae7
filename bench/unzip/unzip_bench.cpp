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
#include "util/Workspace.h"

namespace {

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
    quorvel::Workspace ws;
    ws.settings.downloadFolder = ws.Edit10 = argv[1];
    ws.settings.extractFolder = ws.Edit11 = argv[2];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".zip") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) ws.CheckListBox1.add(name, true);

    Frontend ui;
    try {
        quorvel::ExtractTheZips(ws, ui);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    for (const auto& line : ws.Memo3.lines()) std::cerr << line << std::endl;
    return ui.failed || ws.Memo3.lineCount() > 0 ? 1 : 0;
}
