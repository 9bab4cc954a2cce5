#pragma once
// The text a vCard file holds, mapped where it can be: a UTF-16 file (told by its byte order mark)
// is converted to UTF-8, a UTF-8 byte order mark skipped.
#include <string>
#include <string_view>

#include "base/file_pieces.h"
#include "base/file_read.h"

// A vCard text to read: its bytes in pieces, and whether they were UTF-16 (its 8-bit values are
// then Unicode already and a CHARSET parameter does not apply to them).
struct TVcfSource {
    TPieceSource Pieces;
    bool Unicode = false;
};

// The byte order mark of a vCard text read as a file's is: UTF-16 converted, UTF-8 skipped.
// `text` is the converted or skipped part of `bytes`; returns whether the text was UTF-16.
bool DecodeVcfByteOrderMark(std::string_view bytes, std::string& converted, std::string_view& text);

// vCard text held in memory (an archive's entry, cards translated from another format), read as a
// file holding these bytes would be.
class TVcfMemoryText {
public:
    explicit TVcfMemoryText(std::string bytes);
    TVcfMemoryText(const TVcfMemoryText&) = delete;
    TVcfMemoryText& operator=(const TVcfMemoryText&) = delete;
    TVcfSource Source() const { return TVcfSource{TPieceSource{text_}, unicode_}; }

private:
    std::string bytes_;
    std::string converted_;
    std::string_view text_;
    bool unicode_ = false;
};

class TVcfFileText {
public:
    // Errors as TMappedFile raises them.
    explicit TVcfFileText(const std::string& path);

    std::string_view Text() const { return text_; }
    // Whether the file was UTF-16: its 8-bit values are then Unicode already and a CHARSET
    // parameter does not apply to them.
    bool Unicode() const { return unicode_; }
    // The text to read in pieces (from the file where it is a part of the mapping).
    TPieceSource Source() const { return TPieceSource{text_, &file_}; }
    TVcfSource Vcf() const { return TVcfSource{Source(), unicode_}; }

private:
    TMappedFile file_;
    std::string converted_;  // the text of a UTF-16 file
    std::string_view text_;
    bool unicode_ = false;
};
