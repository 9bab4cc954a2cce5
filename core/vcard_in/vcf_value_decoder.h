#pragma once
// Decoding the values of vCard content lines into UTF-8, whatever the bytes: every value it gives
// is well-formed.
//   - ENCODING=QUOTED-PRINTABLE (or the bare vCard 2.1 QUOTED-PRINTABLE): decoded first, and its
//     CR LF and lone CR become LF, the table's line break;
//   - CHARSET=UTF-8 (or none given and the bytes are UTF-8): kept; ill-formed sequences of a value
//     declared UTF-8 become U+FFFD each (see AppendRepairedUtf8);
//   - no CHARSET and bytes that are not UTF-8: Windows-1251, as the CSV reader's "auto" reads them;
//   - any other CHARSET iconv knows: converted (Shift_JIS as CP932);
//   - a CHARSET iconv does not know: treated as if none were given.
// An 8-bit value stands in a line of text, so a set whose units are wider than a byte (UTF-16,
// UTF-32) cannot describe it; such a CHARSET counts only for quoted-printable values.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TUtf8Converter;

class TVcfValueDecoder {
public:
    // `textIsUnicode`: the file was UTF-16, so its 8-bit values are Unicode already and a CHARSET
    // does not apply to them. `textIsUtf8`: the whole text is well-formed UTF-8, so its 8-bit values
    // need no check.
    TVcfValueDecoder(bool textIsUnicode, bool textIsUtf8);
    ~TVcfValueDecoder();

    // Appends the decoded value of the content line (whose value starts after `colon`, as
    // VcfValueColon finds it) to `out`, unescaped, or still escaped when `unescape` is false (for a
    // reader that splits components).
    void Append(std::string& out, std::string_view line, size_t colon, bool unescape = true);

    // A property name (or group, or parameter text) as the text holds it, made well-formed like a
    // value without CHARSET.
    void MakeNameUtf8(std::string& name);

private:
    struct TCharset {
        std::string Name;
        std::unique_ptr<TUtf8Converter> Converter;
        bool ByteSet = false;  // single bytes are characters (not a UTF-16 or UTF-32 set)
    };
    std::string_view EightBitText(std::string_view raw);
    std::string_view Decode(std::string_view bytes, std::string_view charset, bool mayBeIllFormed, bool eightBit);
    TCharset& Lookup(std::string_view name);
    TUtf8Converter& Cp1251();

    bool textIsUnicode_;
    bool textIsUtf8_;
    std::string decoded_;
    std::string scratch_;
    std::vector<TCharset> charsets_;  // the sets met so far, looked up once per name
    std::unique_ptr<TUtf8Converter> cp1251_;
};
