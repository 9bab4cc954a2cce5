// tessaro-convert: the window's conversion for scripts and batches.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "app/allocator.h"
#include "app/convert_cli.h"
#include "core/input_kind.h"

namespace {

// Huge pages pay for the second start of the program (several milliseconds) only when the job holds
// much memory: an input of some megabytes that is read whole. A CSV input is streamed through a
// small window (and a preview reads its head), so it never needs them; neither does a small input.
// The input is the first argument naming an existing regular file.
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

}  // namespace

int main(int argc, char** argv) {
    if (LargePagesPayOff(argc, argv)) ConfigureAllocator(argv);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = RunConvertCli(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
