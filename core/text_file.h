#pragma once
// The text of the conversion core's input files: how their bytes are decoded into UTF-8, by a byte
// order mark or by the chosen encoding.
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
