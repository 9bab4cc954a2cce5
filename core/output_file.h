#pragma once
// Safe replacement of output files: nothing half-written ever sits at the target path.
#include <string>
#include <string_view>

// Writes `bytes` to a uniquely named temporary file in the target's folder, flushes it to disk and
// renames it over `path`. On any failure the temporary file is removed, an existing file at `path`
// is left untouched, and Exception is raised with a message naming the path and the cause.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
