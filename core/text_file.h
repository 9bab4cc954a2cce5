#pragma once
// Text files of the conversion core: whole-file reading with byte-order-mark handling and line
// splitting, and writing as UTF-8 without byte order mark with an LF after every line.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_read.h"
#include "base/text.h"
#include "core/records.h"
#include "base/ascii_case.h"

// How the bytes of a text are read, decided once from its first bytes and the chosen encoding. A
// byte order mark always decides and is left out (MarkBytes): FF FE = UTF-16LE, FE FF = UTF-16BE,
// EF BB BF = UTF-8. Without one the chosen encoding decides: Utf8 takes the bytes as UTF-8 (ill-formed
// bytes repaired), Cp1251 decodes Windows-1251, Auto decides line by line (AutoLines). Two bytes
// tell a UTF-16 mark, three a UTF-8 one.
enum class TTextForm { Utf16Le, Utf16Be, Utf8, Cp1251, AutoLines };
struct TTextReading {
    TTextForm Form;
    size_t MarkBytes;
};
TTextReading DecideTextReading(std::string_view head, TTextEncoding chosen);

// Turns the raw bytes of a text file into well-formed UTF-8 text, read as DecideTextReading says.
// Bytes taken as UTF-8 that are not keep their valid characters; each maximal ill-formed subpart
// becomes one U+FFFD (see AppendRepairedUtf8).
std::string DecodeTextBytes(std::string bytes, TTextEncoding encoding);

// "auto" without a byte order mark: a line that is well-formed UTF-8 is kept as it is, any other
// line is decoded as Windows-1251. Lines end at CR or LF, which both encodings read alike, so each
// line is told by its own bytes: a file that someone added Windows-1251 lines to in another editor
// loses nothing, and the first lines of a large file (a preview) read as the whole file reads them,
// without reading the rest. Appends the decoded `text` to `out`.
void AppendAutoDecodedLines(std::string& out, std::string_view text);

// Only what a byte order mark says: UTF-16 text is converted to UTF-8 and a UTF-8 mark removed;
// without a mark the bytes are returned as they are, for a reader that decides their encoding
// piece by piece.
std::string DecodeByteOrderMark(std::string bytes);

// ReadFileBytes followed by DecodeTextBytes.
std::string ReadTextFile(const std::string& path, TTextEncoding encoding = TTextEncoding::Utf8);

// Splits text at CR LF, LF and CR; the break characters belong to no line. A last line without a
// break is a line; a break at the very end adds no empty line; empty text gives no lines.
// The views point into `text`.
std::vector<std::string_view> SplitTextLines(std::string_view text);

// Whole-file reading split into lines (copies).
TStringArray ReadTextFileLines(const std::string& path, TTextEncoding encoding = TTextEncoding::Utf8);

// Appends one line followed by LF: the building block of every text file the core writes.
inline void AppendTextLine(std::string& out, std::string_view line) {
    out.append(line);
    out.push_back('\n');
}

// Writes the lines, each followed by LF, as UTF-8 without byte order mark, replacing the file
// atomically (see WriteFileAtomically).
void WriteTextFile(const std::string& path, const TStringArray& lines);

