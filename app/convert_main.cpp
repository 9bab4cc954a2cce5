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

#include <sys/stat.h>
#include <unistd.h>

#include "app/allocator.h"
#include "app/convert_cli.h"
#include "base/job_progress.h"
#include "core/input_kind.h"

namespace {

// Huge pages pay only when the job holds much memory: an input of some megabytes that is read
// whole. A CSV input is streamed through a small window (and a preview reads its head), so it never
// needs them; neither does a small input. The input is the first argument naming an existing
// regular file.
bool LargePagesPayOff(int argc, char** argv) {
    constexpr long long kLargeInput = 4LL << 20;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.size() > 1 && arg[0] == '-') continue;
        struct stat st {};
        if (stat(argv[i], &st) != 0 || !S_ISREG(st.st_mode)) continue;
        return InputKindOf(argv[i]) != TInputKind::Csv && st.st_size >= kLargeInput;
    }
    return false;
}

// On a terminal, a job running longer than half a second shows how far it has got on one line of
// stderr, rewritten in place and erased at the end; nothing is written when stderr is not a terminal.
class TTerminalProgress {
public:
    TTerminalProgress() {
        if (isatty(STDERR_FILENO) == 0) return;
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
    if (LargePagesPayOff(argc, argv)) ConfigureAllocator();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status;
    {
        TTerminalProgress progress;
        const TJobScope job(progress.Job());
        status = RunConvertCli(args, std::cout, std::cerr);
    }
    std::cout.flush();
    return status;
}
