#include "core/vcard_in/vcf_value_decoder.h"

#include "base/ascii_case.h"
#include "base/charset.h"
#include "core/quoted_printable.h"
#include "core/vcard_in/vcf_lines.h"

namespace {

using namespace std::string_view_literals;

// CR LF and lone CR (as quoted-printable "=0D=0A" produces) become LF, the table's line break.
void NormalizeLineBreaks(std::string& text) {
    if (text.find('\r') == std::string::npos) return;
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[out++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
}

bool IsUtf8Name(std::string_view name) {
    return AsciiEqualsIgnoreCase(name, "UTF-8"sv) || AsciiEqualsIgnoreCase(name, "UTF8"sv);
}

// The name to hand to iconv for a CHARSET parameter. Shift_JIS is read as its Windows form CP932:
// the two agree on every character phones write, and CP932 keeps 0x5C a backslash, which vCard
// escaping needs (plain Shift_JIS makes it the yen sign).
std::string_view IconvCharsetName(std::string_view name) {
    static constexpr std::string_view kShiftJis[] = {"SHIFT_JIS"sv, "SHIFT-JIS"sv, "SHIFTJIS"sv, "SJIS"sv,
                                                     "X-SJIS"sv, "MS_KANJI"sv, "CSSHIFTJIS"sv, "WINDOWS-31J"sv};
    for (std::string_view alias : kShiftJis)
        if (AsciiEqualsIgnoreCase(name, alias)) return "CP932"sv;
    return name;
}

}  // namespace

TVcfValueDecoder::TVcfValueDecoder(bool textIsUnicode, bool textIsUtf8)
    : textIsUnicode_(textIsUnicode), textIsUtf8_(textIsUtf8) {}

TVcfValueDecoder::~TVcfValueDecoder() = default;

void TVcfValueDecoder::Append(std::string& out, std::string_view line, size_t colon, bool unescape) {
    auto put = [&](std::string_view text) {
        if (unescape)
            AppendVcfUnescaped(out, text);
        else
            out.append(text);
    };
    std::string_view raw = colon == kNoVcfPos ? std::string_view() : line.substr(colon + 1);
    std::string_view head = line.substr(0, colon);
    if (head.find(';') == kNoVcfPos) {
        put(EightBitText(raw));
        return;
    }
    TVcfParams params = ParseVcfParams(head);
    if (params.Encoding == TVcfEncoding::QuotedPrintable) {
        decoded_.clear();
        AppendQuotedPrintableDecoded(decoded_, raw);
        std::string_view text = Decode(decoded_, params.Charset, true, false);
        std::string& buffer = text.data() == scratch_.data() ? scratch_ : decoded_;
        NormalizeLineBreaks(buffer);
        put(buffer);
        return;
    }
    if (textIsUnicode_ || params.Charset.empty()) {
        put(EightBitText(raw));
        return;
    }
    put(Decode(raw, params.Charset, !textIsUtf8_, true));
}

void TVcfValueDecoder::MakeNameUtf8(std::string& name) {
    if (textIsUtf8_ || IsValidUtf8(name)) return;
    scratch_.clear();
    Cp1251().Append(scratch_, name);
    name.swap(scratch_);
}

// A value with no CHARSET that applies.
std::string_view TVcfValueDecoder::EightBitText(std::string_view raw) {
    if (textIsUnicode_ || textIsUtf8_) return raw;
    return Decode(raw, {}, true, true);
}

// The UTF-8 form of `bytes` in the named set (empty: none given); a view of `bytes` itself or of
// scratch_. `mayBeIllFormed` false: the bytes are known to be well-formed UTF-8.
std::string_view TVcfValueDecoder::Decode(std::string_view bytes, std::string_view charset, bool mayBeIllFormed,
                                          bool eightBit) {
    const bool declaredUtf8 = IsUtf8Name(charset);
    if (!charset.empty() && !declaredUtf8) {
        TCharset& set = Lookup(charset);
        if (set.Converter->Known() && (set.ByteSet || !eightBit)) {
            scratch_.clear();
            set.Converter->Append(scratch_, bytes);
            return scratch_;
        }
    }
    if (!mayBeIllFormed) return bytes;
    const size_t valid = ValidUtf8Length(bytes);
    if (valid == bytes.size()) return bytes;
    scratch_.clear();
    if (declaredUtf8) {
        scratch_.append(bytes.substr(0, valid));
        AppendRepairedUtf8(scratch_, bytes.substr(valid));
    } else {
        Cp1251().Append(scratch_, bytes);
    }
    return scratch_;
}

// What iconv makes of a character set name, looked up once per name (at most 64 kept).
TVcfValueDecoder::TCharset& TVcfValueDecoder::Lookup(std::string_view name) {
    for (TCharset& set : charsets_)
        if (set.Name == name) return set;
    if (charsets_.size() >= 64) charsets_.erase(charsets_.begin());
    TCharset& set = charsets_.emplace_back();
    set.Name = std::string(name);
    set.Converter = std::make_unique<TUtf8Converter>(std::string(IconvCharsetName(name)));
    if (set.Converter->Known()) {
        std::string probe;
        set.Converter->Append(probe, "A"sv);
        set.ByteSet = probe.size() == 1 || (probe.size() > 1 && probe != "\xEF\xBF\xBD"sv);
    }
    return set;
}

TUtf8Converter& TVcfValueDecoder::Cp1251() {
    if (!cp1251_) cp1251_ = std::make_unique<TUtf8Converter>("CP1251");
    return *cp1251_;
}
