#pragma once
// ASCII-only case folding: 'A'..'Z' and 'a'..'z' change case, every other byte (UTF-8 sequences
// included) stays as it is. Used wherever names, keywords and extensions are matched without regard
// to case.
#include <string>
#include <string_view>

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
void AsciiLowerInPlace(std::string& text);
void AsciiUpperInPlace(std::string& text);
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);
