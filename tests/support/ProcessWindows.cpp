// Child processes on Windows: CreateProcessW with standard handles on temp files.
#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/Process.h"
#include "util/FsPath.h"

namespace quorvel::test {

namespace {

namespace fs = std::filesystem;

fs::path TempName() {
    static std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = fs::temp_directory_path() / ("quorvel-proc-" + std::to_string(random()));
        std::error_code ec;
        if (!fs::exists(candidate, ec)) {
            std::ofstream(candidate, std::ios::binary).flush();
            return candidate;
        }
    }
    throw std::runtime_error("cannot make a temporary file");
}

// What a child wrote, read as text: a Windows program's text streams end lines with CR LF, which
// reads back as the "\n" the same program writes on POSIX.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// One argument quoted the way the C runtime splits a command line back into argv.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// A program named by a POSIX-style absolute path ("/work/…", as the build gives it) is taken
// from the current drive.
std::wstring Program(const std::string& name) {
    fs::path program = FsPath(name);
    if (name.find_first_of("/\\") != std::string::npos) program = fs::absolute(program);
    return program.make_preferred().wstring();
}

class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

HANDLE Inheritable(const fs::path& file, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(file.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the program with its standard handles on the given files; returns the process handle.
HANDLE Start(const std::vector<std::string>& argv, const std::string& workdir, const fs::path& in,
             const fs::path& out, const fs::path& err) {
    const std::wstring program = Program(argv.at(0));
    std::wstring commandLine = Quoted(program);
    for (std::size_t i = 1; i < argv.size(); ++i) commandLine += L' ' + Quoted(FsPath(argv[i]).wstring());
    Handle input(Inheritable(in, false)), output(Inheritable(out, true)),
        error(err == out ? nullptr : Inheritable(err, true));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = err == out ? output.get() : error.get();
    PROCESS_INFORMATION info{};
    const std::wstring folder = FsPath(workdir).wstring();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

// Waits up to `timeout` for the exit; ends the process otherwise. The exit code, or -1.
int Finish(HANDLE process, DWORD timeoutMs) {
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::string& workdir, std::chrono::seconds timeout,
              const std::string& input) {
    const fs::path inFile = TempName(), outFile = TempName(), errFile = TempName();
    { std::ofstream(inFile, std::ios::binary) << input; }
    RunResult result;
    if (HANDLE process = Start(argv, workdir, inFile, outFile, errFile)) {
        result.exitCode = Finish(process, static_cast<DWORD>(timeout.count() * 1000));
        CloseHandle(process);
    } else {
        result.exitCode = 127;  // as a shell says of a program it cannot start
    }
    result.out = Slurp(outFile);
    result.err = Slurp(errFile);
    std::error_code ec;
    for (const auto& file : {inFile, outFile, errFile}) fs::remove(file, ec);
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::string& workdir) {
    const fs::path out = TempName(), in = TempName();
    outFile_ = Utf8Of(out);
    process_ = Start(argv, workdir, in, out, out);
    std::error_code ec;
    fs::remove(in, ec);
    if (process_) pid_ = GetProcessId(process_);
}

bool BackgroundProcess::running() {
    if (reaped_ || !process_) return false;
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        status_ = static_cast<int>(code);
        reaped_ = true;
    }
    return !reaped_;
}

int BackgroundProcess::stop(int, std::chrono::seconds) {
    if (!process_) return -1;
    if (running()) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        reaped_ = true;
        return -1;
    }
    return status_;
}

BackgroundProcess::~BackgroundProcess() {
    stop(SIGTERM);
    if (process_) CloseHandle(process_);
    std::error_code ec;
    fs::remove(FsPath(outFile_), ec);
}

std::string BackgroundProcess::output() const { return Slurp(FsPath(outFile_)); }

}  // namespace quorvel::test
#endif
