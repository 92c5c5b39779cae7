/*
 * Shows the shell's folder dialog over the owner window and turns the choice into a narrow path
 * string. A wrapper holding one COM reference releases each object on every return path.
 * AskForFolder does the dialog work. browseForFolder takes any existing folder, while
 * selectDirectory accepts typed names of folders that need not exist, has the user confirm, and
 * reopens the dialog until a choice is accepted or cancelled.
 */
#include "app/win32/Win32FolderChooser.h"

#include <shobjidl.h>

#include <optional>

#include "util/Paths.h"
#include "util/platform/windows/WinText.h"

namespace quorvel::win32 {

namespace {

constexpr char kSelectTitle[] = "Select Directory";

// One reference to a COM object, released when it goes away.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // Meant for an empty wrapper: a creating call writes straight into the slot, and a pointer
    // already held there is overwritten, not released.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

std::optional<std::string> PathOf(IShellItem* item) {
    PWSTR path = nullptr;
    // Items with no file-system path give nothing. The path comes from the shell's task allocator,
    // hence CoTaskMemFree.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
    const std::string result = win::Narrow(path);
    CoTaskMemFree(path);
    return result;
}

// The folder dialog, opened at `start` when that folder exists. Nothing on cancel.
std::optional<std::string> AskForFolder(HWND owner, const std::string& title, const std::string& start,
                                        bool mayNotExist) {
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.out()))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM;
    // A new folder name may then be typed: validation and both existence checks are dropped.
    if (mayNotExist) options = (options | FOS_NOVALIDATE) & ~(FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST);
    dialog->SetOptions(options);
    dialog->SetTitle(win::Widen(title).c_str());
    // The start folder is used only when it exists. Otherwise the dialog opens wherever the shell
    // places it.
    if (!start.empty() && DirectoryExists(start)) {
        Com<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(win::Widen(start).c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(folder.out()))))
            dialog->SetFolder(folder.operator->());
    }
    // Show fails when the user cancels, so cancel gives nothing.
    if (FAILED(dialog->Show(owner))) return std::nullopt;
    Com<IShellItem> chosen;
    if (SUCCEEDED(dialog->GetResult(chosen.out())) && chosen) {
        if (auto path = PathOf(chosen.operator->())) return path;
    }
    // A typed name the shell does not know: the folder shown joined with what was typed.
    PWSTR typed = nullptr;
    if (FAILED(dialog->GetFileName(&typed)) || !typed) return std::nullopt;
    const std::string name = win::Narrow(typed);
    CoTaskMemFree(typed);
    // Absolute when the second character is a colon, as in "C:\x", or when the name starts with
    // two separators, as in "\\host\share". A name like "new" is joined to the folder shown.
    const bool absolute = name.size() > 1 && (name[1] == ':' || (IsPathSeparator(name[0]) && IsPathSeparator(name[1])));
    if (absolute) return name;
    Com<IShellItem> shown;
    if (FAILED(dialog->GetFolder(shown.out())) || !shown) return std::nullopt;
    const auto folder = PathOf(shown.operator->());
    return folder ? std::optional(JoinPath(*folder, name)) : std::nullopt;
}

}  // namespace

std::string Win32FolderChooser::browseForFolder(const std::string& title) {
    // Cancel gives an empty string.
    return AskForFolder(owner_, title, {}, false).value_or(std::string());
}

bool Win32FolderChooser::selectDirectory(std::string& path) {
    const auto confirm = [this](const std::string& question) {
        return MessageBoxW(owner_, win::Widen(question).c_str(), win::Widen(kSelectTitle).c_str(),
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    // Each pass reopens the dialog until AcceptChosenFolder agrees, possibly after a yes/no
    // question through `confirm`, or the user cancels. `path` changes only on acceptance.
    std::string start = path;
    for (;;) {
        const auto folder = AskForFolder(owner_, kSelectTitle, start, true);
        if (!folder) return false;
        if (AcceptChosenFolder(*folder, confirm)) {
            path = *folder;
            return true;
        }
        start = *folder;  // asked again, where the user was
    }
}

}  // namespace quorvel::win32
