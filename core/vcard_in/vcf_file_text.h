#pragma once
// The text a vCard file holds, mapped where it can be: a UTF-16 file (told by its byte order mark)
// is converted to UTF-8, a UTF-8 byte order mark skipped.
#include <string>
#include <string_view>

#include "base/file_pieces.h"
#include "base/file_read.h"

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

private:
    TMappedFile file_;
    std::string converted_;  // the text of a UTF-16 file
    std::string_view text_;
    bool unicode_ = false;
};
