#include <cstddef>
#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/UploadFolder.h"
#include "util/Workspace.h"

namespace quorvel::cli {

namespace {

// Prints the upload log as it grows, each line before the message that follows it.
class PackFrontend : public CliFrontend {
public:
    explicit PackFrontend(const TextLog& log) : log_(log) {}

    void showMessage(Notice kind, const std::string& text) override {
        flushLog();
        CliFrontend::showMessage(kind, text);
    }
    void flushLog() {
        const auto lines = log_.linesFrom(printed_, nullptr);
        for (const auto& line : lines) std::cout << line << '\n';
        printed_ += lines.size();
        std::cout.flush();
    }

private:
    const TextLog& log_;
    std::size_t printed_ = 0;
};

}  // namespace

int PackCommand(const Args& args) {
    const Arguments a = ParseArguments(args, {{"--all", false}, {"--keep-unchanged", false}});
    if (a.words.size() != 2) throw UsageError{"pack needs GAME_FOLDER and UPLOAD_FOLDER"};
    const bool all = a.flags.contains("--all");
    const auto& folders = a.words;

    Workspace ws;
    PackFrontend ui(ws.Memo1);
    ws.settings.gameFolder = ws.edSelected = folders[0];
    ws.settings.uploadFolder = ws.Edit4 = folders[1];

    // The local list comes from addonlistfile.dat in the current folder, as "Sync List" loads it.
    SyncList(ws, ui);
    if (ui.guarded()) return ui.exitStatus();
    if (all)
        for (int i = 0; i < ws.CheckListBox2.count(); ++i) ws.CheckListBox2.setChecked(i, true);

    try {
        PackAndCopy(ws, ui, {.keepUnchanged = a.flags.contains("--keep-unchanged")});
    } catch (...) {
        ui.flushLog();  // what was packed before the failure
        throw;
    }
    ui.flushLog();
    return ui.exitStatus();
}

}  // namespace quorvel::cli
