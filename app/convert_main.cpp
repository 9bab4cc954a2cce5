// tessaro-convert: the window's conversion for scripts and batches.
#include <iostream>
#include <string>
#include <vector>

#include "app/allocator.h"
#include "app/convert_cli.h"

int main(int argc, char** argv) {
    ConfigureAllocator(argv);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = RunConvertCli(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
