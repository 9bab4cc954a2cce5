// tessaro-convert: the window's conversion for scripts and batches.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "app/allocator.h"
#include "app/convert_cli.h"
#include "base/job_progress.h"
#include "base/platform.h"
#include "core/input_kind.h"

namespace {

// Huge pages pay only when the job holds much memory: an input of some megabytes that is read
// whole. A CSV input is streamed through a small window (and a preview reads its head), so it never
// needs them; neither does a small input. The input is the first argument naming an existing
// regular file.
bool LargePagesPayOff(const std::vector<std::string>& args) {
    constexpr uint64_t kLargeInput = uint64_t{4} << 20;
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') continue;
        const TPathStatus status = StatusOfPath(arg);
        if (!status.Regular) continue;
        return InputKindOf(arg) != TInputKind::Csv && status.Size >= kLargeInput;
    }
    return false;
}

#if defined(_WIN32)
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// The arguments as the system holds them, in UTF-16, turned into UTF-8 (the narrow argv of a
// Windows program is in the ANSI code page, which cannot hold every letter of a path). The
// console shows the UTF-8 that is written to it, and the streams write their bytes as they are
// ("\n" stays one byte, as on Linux).
std::vector<std::string> ProgramArguments(int, char**) {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return args;
}
#else
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }
#endif

// On a terminal, a job running longer than half a second shows how far it has got on one line of
// stderr, rewritten in place and erased at the end; nothing is written when stderr is not a terminal.
class TTerminalProgress {
public:
    TTerminalProgress() {
        if (!StderrIsTerminal()) return;
        FWatcher = std::thread([this] {
            std::unique_lock lock(FMutex);
            if (FDone.wait_for(lock, std::chrono::milliseconds(500), [this] { return FEnded; })) return;
            do {
                std::fprintf(stderr, "\r%3d %%", FJob.PerMille() / 10);
                std::fflush(stderr);
                FShown = true;
            } while (!FDone.wait_for(lock, std::chrono::milliseconds(200), [this] { return FEnded; }));
        });
    }
    ~TTerminalProgress() {
        if (!FWatcher.joinable()) return;
        {
            const std::lock_guard lock(FMutex);
            FEnded = true;
        }
        FDone.notify_one();
        FWatcher.join();
        if (FShown) std::fputs("\r      \r", stderr);
    }
    TJobProgress& Job() { return FJob; }

private:
    TJobProgress FJob;
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FEnded = false;
    bool FShown = false;
    std::thread FWatcher;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = ProgramArguments(argc, argv);
    if (LargePagesPayOff(args)) ConfigureAllocator();
    std::ios::sync_with_stdio(false);
    int status;
    {
        TTerminalProgress progress;
        const TJobScope job(progress.Job());
        status = RunConvertCli(args, std::cout, std::cerr);
    }
    std::cout.flush();
    return status;
}
