#pragma once
// The command-line converter: builds the same options record as the window from its arguments and
// calls the same entry points of the conversion core.
#include <iosfwd>
#include <string>
#include <vector>

// Exit status: 0 done; 1 the conversion (or preview) failed, the core's message alone on a line of
// `err`; 2 wrong usage, a usage text on `err`.
int RunConvertCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text printed by --help and after a usage error.
std::string ConvertCliUsage();
