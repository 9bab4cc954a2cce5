#pragma once
// Whole-file reading and writing for readers and writers.
#include <string>
#include <string_view>

// Saves bytes as the file's whole content: written to a temporary file in the same folder and
// renamed over the target. Raises EWorkbookWriteError when the file cannot be written.
void SaveBytesToFile(const std::string& fileName, std::string_view data);
// Reads a whole file. Raises EWorkbookReadError "File "%s" not found." when it does not exist and
// EWorkbookReadError "Cannot open file "%s"." when it cannot be read.
std::string LoadFileBytes(const std::string& fileName);
