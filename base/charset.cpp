#include "base/charset.h"

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#if defined(_WIN32)
#include <windows.h>

#include "base/platform.h"
#else
#include <iconv.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

#include "base/errors.h"

// The decoders behind TUtf8Converter: OpenDecoder gives one for a character set name (nullptr when
// the name is unknown), Decode appends the UTF-8 form of some bytes, a byte sequence that cannot be
// decoded becoming one U+FFFD per byte, and CloseDecoder ends it.
namespace {

void* OpenDecoder(const std::string& charset);
void CloseDecoder(void* decoder);
void Decode(void* decoder, std::string& out, std::string_view bytes);

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

#if defined(_WIN32)
// Windows has no iconv: the code pages come from Windows itself (MultiByteToWideChar), which knows
// every code page a Windows user's files were written in, with no table of our own to keep. Each
// character is decoded on its own, so that a byte it cannot read becomes one U+FFFD and the rest
// goes on as on Linux.
namespace {

enum class TDecoding { SingleByte, MultiByte, Whole, Iso2022Jp, Utf8, Utf16, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

struct TWindowsDecoder {
    UINT CodePage = 0;
    TDecoding Decoding = TDecoding::SingleByte;
    char32_t Bytes[256] = {};  // a single-byte code page's characters; U+FFFFFFFF where undefined
};

constexpr char32_t kUndefined = 0xFFFFFFFF;

// A character set name in capitals, without the characters names never hold (as the C library
// spells them on Linux: "utf\xA28" is "UTF8").
std::string UpperAscii(const std::string& name) {
    std::string upper;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != 0 && std::strchr("-_.:,/", c) != nullptr)) upper.push_back(c);
    }
    return upper;
}

// The number after one of the prefixes ("CP1251", "WINDOWS-1251", "IBM866"), or 0.
UINT NumberAfter(const std::string& name, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes) {
        const size_t length = std::strlen(prefix);
        if (name.compare(0, length, prefix) != 0 || name.size() == length || name.size() > length + 5) continue;
        UINT number = 0;
        for (size_t i = length; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            number = number * 10 + static_cast<UINT>(name[i] - '0');
        }
        return number;
    }
    return 0;
}

// The decoding of the Unicode forms, or the Windows code page of a character set name (0: none).
UINT CodePageOf(const std::string& charset, TDecoding& decoding) {
    static const std::pair<const char*, TDecoding> kUnicode[] = {
        {"UTF-8", TDecoding::Utf8},        {"UTF8", TDecoding::Utf8},         {"UTF-16", TDecoding::Utf16},
        {"UCS-2", TDecoding::Utf16},       {"UTF-16LE", TDecoding::Utf16Le},  {"UCS-2LE", TDecoding::Utf16Le},
        {"UTF-16BE", TDecoding::Utf16Be},  {"UCS-2BE", TDecoding::Utf16Be},   {"UTF-32LE", TDecoding::Utf32Le},
        {"UCS-4LE", TDecoding::Utf32Le},   {"UTF-32BE", TDecoding::Utf32Be},  {"UCS-4BE", TDecoding::Utf32Be},
        {"UTF-32", TDecoding::Utf32Be},    {"UCS-4", TDecoding::Utf32Be}};
    static const std::pair<const char*, UINT> kNamed[] = {
        {"KOI8-R", 20866},      {"KOI8-U", 21866},        {"KOI8-RU", 21866},      {"US-ASCII", 20127},
        {"ASCII", 20127},       {"ANSI_X3.4-1968", 20127}, {"LATIN1", 28591},       {"MACINTOSH", 10000},
        {"MAC", 10000},         {"MACROMAN", 10000},      {"MACCYRILLIC", 10007},  {"X-MAC-CYRILLIC", 10007},
        {"SHIFT_JIS", 932},     {"SHIFT-JIS", 932},       {"SJIS", 932},           {"WINDOWS-31J", 932},
        {"MS_KANJI", 932},      {"EUC-JP", 20932},        {"GBK", 936},            {"GB2312", 936},
        {"EUC-CN", 936},        {"GB18030", 54936},       {"BIG5", 950},           {"BIG-5", 950},
        {"EUC-KR", 949},        {"UHC", 949},             {"UTF-7", 65000}};
    const std::string name = UpperAscii(charset);
    for (const auto& [alias, form] : kUnicode)
        if (name == alias) {
            decoding = form;
            return CP_UTF8;
        }
    for (const auto& [alias, codePage] : kNamed)
        if (name == alias) return codePage;
    // ISO-2022-JP is read here through Windows-31J (wine has no code page 50220).
    if (name == "ISO-2022-JP" || name == "CSISO2022JP") {
        decoding = TDecoding::Iso2022Jp;
        return 932;
    }
    const UINT latin = NumberAfter(name, {"ISO-8859-", "ISO8859-", "ISO_8859-"});
    if (latin >= 1 && latin <= 16) return 28590 + latin;
    return NumberAfter(name, {"CP", "WINDOWS-", "IBM", "MS"});
}

void* OpenDecoder(const std::string& charset) {
    auto decoder = std::make_unique<TWindowsDecoder>();
    decoder->CodePage = CodePageOf(charset, decoder->Decoding);
    if (decoder->CodePage == 0 || !IsValidCodePage(decoder->CodePage)) return nullptr;
    if (decoder->CodePage == CP_UTF8 || decoder->Decoding == TDecoding::Iso2022Jp) return decoder.release();
    CPINFO info {};
    if (!GetCPInfo(decoder->CodePage, &info)) return nullptr;
    if (info.MaxCharSize == 1) {
        // Windows fills the holes of its own code pages (0x98 of Windows-1251, 0x81 of Windows-1252)
        // with the C1 control of the same number; those bytes are undefined, as they are on Linux.
        // The ISO 8859 sets hold the C1 controls as characters.
        const bool iso8859 = decoder->CodePage > 28590 && decoder->CodePage <= 28606;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t wide[2];
            const int got = MultiByteToWideChar(decoder->CodePage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
            const bool hole = !iso8859 && b >= 0x80 && b <= 0x9F && got == 1 && wide[0] == b;
            decoder->Bytes[b] = got == 1 && !hole ? static_cast<char32_t>(wide[0]) : kUndefined;
        }
    } else {
        // Shifting and four-byte sets (UTF-7, ISO-2022-JP, GB18030) are decoded whole.
        const bool lead = info.LeadByte[0] != 0;
        decoder->Decoding = info.MaxCharSize == 2 && lead ? TDecoding::MultiByte : TDecoding::Whole;
    }
    return decoder.release();
}

void CloseDecoder(void* decoder) { delete static_cast<TWindowsDecoder*>(decoder); }

void AppendWide(std::string& out, const wchar_t* wide, int count) {
    for (int i = 0; i < count; ++i) {
        char32_t unit = static_cast<char16_t>(wide[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            unit = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
        AppendUtf8(out, unit);
    }
}

// The character at bytes[i] of a Unicode form: its code point and length, or length 0 when it is
// not well-formed or breaks off.
char32_t DecodeUnicode(TDecoding form, std::string_view bytes, size_t i, size_t& length);

uint32_t Unit(std::string_view bytes, size_t i, size_t size, bool little) {
    uint32_t value = 0;
    for (size_t k = 0; k < size; ++k) {
        const uint32_t byte = static_cast<unsigned char>(bytes[i + (little ? size - 1 - k : k)]);
        value = (value << 8) | byte;
    }
    return value;
}

char32_t DecodeUnicode(TDecoding form, std::string_view bytes, size_t i, size_t& length) {
    length = 0;
    if (form == TDecoding::Utf8) {
        const size_t valid = ValidUtf8Length(bytes.substr(i, 4));
        if (valid == 0) return 0;
        const size_t n = Utf8SequenceLength(static_cast<unsigned char>(bytes[i]));
        char32_t cp = n == 1 ? static_cast<unsigned char>(bytes[i]) : static_cast<unsigned char>(bytes[i]) & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        length = n;
        return cp;
    }
    const bool little = form == TDecoding::Utf16Le || form == TDecoding::Utf32Le;
    if (form == TDecoding::Utf32Le || form == TDecoding::Utf32Be) {
        if (i + 4 > bytes.size()) return 0;
        const uint32_t cp = Unit(bytes, i, 4, little);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
        length = 4;
        return cp;
    }
    if (i + 2 > bytes.size()) return 0;
    const uint32_t unit = Unit(bytes, i, 2, little);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return 0;
    if (unit < 0xD800 || unit > 0xDBFF) {
        length = 2;
        return unit;
    }
    if (i + 4 > bytes.size()) return 0;
    const uint32_t low = Unit(bytes, i + 2, 2, little);
    if (low < 0xDC00 || low > 0xDFFF) return 0;
    length = 4;
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

// ISO-2022-JP: ASCII, JIS X 0201 Roman and JIS X 0208 switched by escape sequences, each text
// starting in ASCII. A JIS X 0208 pair is read as the Windows-31J pair of the same character. A
// byte that fits nowhere becomes U+FFFD and reading goes on in ASCII, as on Linux.
void DecodeIso2022Jp(std::string& out, std::string_view bytes) {
    enum { Ascii, Roman, Kanji } set = Ascii;
    size_t i = 0;
    auto fail = [&] {
        AppendUtf8(out, 0xFFFD);
        ++i;
        set = Ascii;
    };
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            const std::string_view escape = bytes.substr(i + 1, 2);
            if (escape == "(B") set = Ascii;
            else if (escape == "(J") set = Roman;
            else if (escape == "$@" || escape == "$B") set = Kanji;
            else {
                fail();
                continue;
            }
            i += 3;
            continue;
        }
        if (c >= 0x80) {
            fail();
            continue;
        }
        if (set == Kanji && c >= 0x21 && c <= 0x7E) {
            const unsigned char second = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
            if (second < 0x21 || second > 0x7E) {
                fail();
                continue;
            }
            const char pair[2] = {static_cast<char>((c + 1) / 2 + (c <= 0x5E ? 0x70 : 0xB0)),
                                  static_cast<char>(second + ((c & 1) != 0 ? (second < 0x60 ? 0x1F : 0x20) : 0x7E))};
            wchar_t wide[2];
            const int got = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, wide, 2);
            if (got <= 0) {
                fail();
                continue;
            }
            AppendWide(out, wide, got);
            i += 2;
            continue;
        }
        if (set == Roman && c == 0x5C) AppendUtf8(out, 0xA5);        // YEN SIGN
        else if (set == Roman && c == 0x7E) AppendUtf8(out, 0x203E);  // OVERLINE
        else out.push_back(static_cast<char>(c));
        ++i;
    }
}

void Decode(void* handle, std::string& out, std::string_view bytes) {
    const TWindowsDecoder& decoder = *static_cast<const TWindowsDecoder*>(handle);
    if (decoder.Decoding == TDecoding::Whole) {
        const int count = MultiByteToWideChar(decoder.CodePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        std::vector<wchar_t> wide(static_cast<size_t>(count > 0 ? count : 0));
        if (count > 0) MultiByteToWideChar(decoder.CodePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), count);
        AppendWide(out, wide.data(), count);
        return;
    }
    if (decoder.Decoding == TDecoding::Iso2022Jp) {
        DecodeIso2022Jp(out, bytes);
        return;
    }
    TDecoding form = decoder.Decoding;
    size_t i = 0;
    if (form == TDecoding::Utf16) {
        // A byte order mark tells the order; without one, the bytes are big-endian.
        form = TDecoding::Utf16Be;
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
            form = TDecoding::Utf16Le, i = 2;
        else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
            i = 2;
    }
    while (i < bytes.size()) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (form == TDecoding::SingleByte) {
            const char32_t cp = decoder.Bytes[byte];
            AppendUtf8(out, cp == kUndefined ? 0xFFFD : cp);
            ++i;
            continue;
        }
        if (form == TDecoding::MultiByte) {
            const size_t length = IsDBCSLeadByteEx(decoder.CodePage, byte) ? 2 : 1;
            wchar_t wide[2];
            const int got = i + length <= bytes.size()
                                ? MultiByteToWideChar(decoder.CodePage, MB_ERR_INVALID_CHARS, bytes.data() + i,
                                                      static_cast<int>(length), wide, 2)
                                : 0;
            if (got > 0) {
                AppendWide(out, wide, got);
                i += length;
            } else {
                AppendUtf8(out, 0xFFFD);
                ++i;
            }
            continue;
        }
        size_t length = 0;
        const char32_t cp = DecodeUnicode(form, bytes, i, length);
        AppendUtf8(out, length == 0 ? 0xFFFD : cp);
        i += length == 0 ? 1 : length;
    }
}

// Each character on its own, so the first that the code page lacks is known.
TEncodeResult EncodeSingleByte(std::string_view text, const std::string& charset, std::string& out,
                               std::string& unmappable) {
    TDecoding decoding = TDecoding::SingleByte;
    const UINT codePage = CodePageOf(charset, decoding);
    if (codePage == 0 || codePage == CP_UTF8 || decoding != TDecoding::SingleByte || !IsValidCodePage(codePage)) return TEncodeResult::UnknownCharset;
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::wstring wide = WideFromUtf8(text.substr(i, length));
        char bytes[8];
        BOOL usedDefault = FALSE;
        const int got = wide.empty() || ValidUtf8Length(text.substr(i, length)) != length
                            ? 0
                            : WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                                  bytes, sizeof bytes, nullptr, &usedDefault);
        // The C1 controls stand in the holes of Windows' tables (see OpenDecoder): not characters.
        const bool hole = !(codePage > 28590 && codePage <= 28606) && wide.size() == 1 && wide[0] >= 0x80 &&
                          wide[0] <= 0x9F;
        if (got != 1 || usedDefault || hole) {
            unmappable.assign(text.substr(i, length));
            return TEncodeResult::Unmappable;
        }
        out.push_back(bytes[0]);
        i += length;
    }
    return TEncodeResult::Done;
}

}  // namespace
#else
namespace {

TEncodeResult EncodeSingleByte(std::string_view text, const std::string& charset, std::string& out,
                               std::string& unmappable) {
    iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return TEncodeResult::UnknownCharset;
    const size_t start = out.size();
    out.resize(start + text.size());
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data() + start;
    size_t toLeft = text.size();
    // Each character takes one byte at most, so the output never runs short: a failure is a
    // character the set does not hold (or, in text that is not UTF-8, a broken one).
    const size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    out.resize(out.size() - toLeft);
    if (result == static_cast<size_t>(-1)) {
        const size_t at = text.size() - inLeft;
        const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[at])), inLeft);
        unmappable.assign(text.substr(at, length));
        return TEncodeResult::Unmappable;
    }
    return TEncodeResult::Done;
}

void* OpenDecoder(const std::string& charset) {
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(cd);
}

void CloseDecoder(void* decoder) { iconv_close(static_cast<iconv_t>(decoder)); }

void Decode(void* decoder, std::string& out, std::string_view bytes) {
    iconv_t cd = static_cast<iconv_t>(decoder);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(out.size() + bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (undecodable byte) or EINVAL (truncated sequence at the end): mark and skip one byte.
        AppendUtf8(out, 0xFFFD);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state.
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
}

}  // namespace
#endif

namespace {

// ASCII without the bytes that switch seven-bit sets such as ISO-2022-JP into another mode (SO, SI,
// ESC): text any set that agrees with ASCII reads as itself.
bool IsUnshiftedAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80 || c == 0x0E || c == 0x0F || c == 0x1B) return false;
    return true;
}

// True when the character set maps every ASCII byte to itself (UTF-7, UTF-16, EBCDIC and the like
// do not). Asked of the decoder once per name and remembered for the whole process (a cache per
// thread would be destroyed at each worker's end, which the Windows runtime does not survive).
bool AgreesWithAscii(const std::string& charset, void* decoder) {
    static std::mutex mutex;
    static std::vector<std::pair<std::string, bool>> known;
    {
        const std::lock_guard lock(mutex);
        for (const auto& [name, agrees] : known)
            if (name == charset) return agrees;
    }
    std::string ascii;
    for (int c = 1; c < 128; ++c) ascii.push_back(static_cast<char>(c));
    std::string out;
    Decode(decoder, out, ascii);
    const bool agrees = out == ascii;
    const std::lock_guard lock(mutex);
    if (known.size() < 64) known.emplace_back(charset, agrees);
    return agrees;
}

}  // namespace

bool IsKnownCharset(const std::string& charset) {
    void* decoder = OpenDecoder(charset);
    if (decoder == nullptr) return false;
    CloseDecoder(decoder);
    return true;
}

TUtf8Converter::TUtf8Converter(const std::string& charset) : handle_(OpenDecoder(charset)) {
    known_ = handle_ != nullptr;
    if (known_) agreesWithAscii_ = ::AgreesWithAscii(charset, handle_);
}

TUtf8Converter::~TUtf8Converter() {
    if (known_) CloseDecoder(handle_);
}

void TUtf8Converter::Append(std::string& out, std::string_view bytes) {
    // Character sets that agree with ASCII need no work for plain ASCII input.
    if (agreesWithAscii_ && IsUnshiftedAscii(bytes)) {
        out.append(bytes);
        return;
    }
    const size_t start = out.size();
    Decode(handle_, out, bytes);
    // iconv's own UTF-8 decoder (reached through any alias of UTF-8) passes on sequences that are
    // not UTF-8 (five- and six-byte forms): what it wrote is checked like any other text.
    const std::string_view added = std::string_view(out).substr(start);
    const size_t valid = ValidUtf8Length(added);
    if (valid < added.size()) {
        const std::string rest(added.substr(valid));
        out.resize(start + valid);
        AppendRepairedUtf8(out, rest);
    }
}

TEncodeResult ConvertFromUtf8(std::string_view text, const std::string& charset, std::string& out,
                              std::string& unmappable) {
    out.clear();
    return EncodeSingleByte(text, charset, out, unmappable);
}

std::string ConvertToUtf8(std::string_view bytes, const std::string& charset) {
    TUtf8Converter converter(charset);
    if (!converter.Known()) throw Exception("Unknown character set: " + charset);
    std::string out;
    converter.Append(out, bytes);
    return out;
}

namespace {

// Checks the one character at p[i] and returns the position after it, or 0 when it is not
// well-formed (a valid character always ends past position 0).
inline size_t StepUtf8(const unsigned char* p, size_t n, size_t i) {
    unsigned char c = p[i];
    if (c < 0x80) return i + 1;
    if (c >= 0xC2 && c <= 0xDF) return i + 1 < n && (p[i + 1] & 0xC0) == 0x80 ? i + 2 : 0;
    size_t len;
    char32_t cp;
    if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > n) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return i + len;
}

#if defined(__x86_64__)
// The top bits of the 64 bytes in lo and hi, one bit per byte.
__attribute__((target("avx2"))) inline uint64_t ByteMask64(__m256i lo, __m256i hi) {
    return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lo))} |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hi))} << 32;
}

// The same check as the sixteen-byte loop below, sixty-four bytes at a time with AVX2 (most
// processors have it): the position, from i on, of the first character that is neither ASCII nor
// a two-byte character with its continuation byte, rounded down to a block, or where fewer than
// sixty-four bytes are left. Everything before it is well-formed.
__attribute__((target("avx2"))) size_t TwoByteTextEnd(const unsigned char* p, size_t n, size_t i) {
    const __m256i contBelow = _mm256_set1_epi8(-64);  // 80-BF are the signed bytes below -64
    const __m256i leadAbove = _mm256_set1_epi8(-63);  // C2-DF are the signed bytes -62 to -33
    const __m256i leadBelow = _mm256_set1_epi8(-32);
    uint64_t carry = 0;  // the previous block ended in a lead byte
    for (; i + 64 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const uint64_t high = ByteMask64(a, b);
        if ((high | carry) == 0) continue;
        const uint64_t cont = ByteMask64(_mm256_cmpgt_epi8(contBelow, a), _mm256_cmpgt_epi8(contBelow, b));
        const uint64_t lead = ByteMask64(_mm256_and_si256(_mm256_cmpgt_epi8(a, leadAbove), _mm256_cmpgt_epi8(leadBelow, a)),
                                   _mm256_and_si256(_mm256_cmpgt_epi8(b, leadAbove), _mm256_cmpgt_epi8(leadBelow, b)));
        if ((lead | cont) != high || cont != ((lead << 1) | carry)) break;
        carry = lead >> 63;
    }
    return i - carry;  // a character begun in the last block checked is checked again
}

bool HasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
#endif

}  // namespace

size_t ValidUtf8Length(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
#if defined(__x86_64__)
        if (n - i >= 64 && HasAvx2()) i = TwoByteTextEnd(p, n, i);
#endif
#if defined(__SSE2__)
        // Sixteen bytes at a time while they hold only ASCII and two-byte characters (Latin and
        // Cyrillic text): every lead byte C2-DF must be followed by a continuation byte 80-BF and
        // every continuation byte must follow such a lead. Anything else is checked bytewise.
        unsigned carry = 0;  // a lead byte at the end of the previous block
        unsigned high = 0;   // the high bits of the previous block
        while (i + 16 <= n) {
            // Runs of plain ASCII, the bulk of most text, sixty-four bytes at a time; tried only
            // after a block of ASCII, so mixed text does not pay for a failed attempt per block.
            while (high == 0 && carry == 0 && i + 64 <= n) {
                const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)));
                const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48)));
                if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) break;
                i += 64;
            }
            if (i + 16 > n) break;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            high = static_cast<unsigned>(_mm_movemask_epi8(v));
            const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
            const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
            const unsigned c = static_cast<unsigned>(_mm_movemask_epi8(cont));
            const unsigned l = static_cast<unsigned>(_mm_movemask_epi8(lead));
            if ((l | c) != high || c != (((l << 1) | carry) & 0xFFFF)) break;
            carry = l >> 15;
            i += 16;
        }
        // Resume bytewise at the start of the character that was left open.
        i -= carry;
        const size_t stop = i + 16 < n ? i + 16 : n;
#else
        const size_t stop = n;
#endif
        while (i < stop) {
            const size_t next = StepUtf8(p, n, i);
            if (next == 0) return i;
            i = next;
        }
    }
    return n;
}

size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

bool IsValidUtf8(std::string_view bytes) { return ValidUtf8Length(bytes) == bytes.size(); }

namespace {

// The length of the maximal ill-formed subpart at p[i], where a character fails to be well-formed:
// the lead byte and the continuation bytes that still fit it (1 for a byte that starts nothing).
size_t IllFormedLength(const unsigned char* p, size_t n, size_t i) {
    const unsigned char c = p[i];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the byte after the lead
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c == 0xED) len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else return 1;
    size_t k = 1;
    while (k < len && i + k < n && p[i + k] >= lo && p[i + k] <= hi) {
        lo = 0x80;
        hi = 0xBF;
        ++k;
    }
    return k;
}

}  // namespace

void AppendRepairedUtf8(std::string& out, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const size_t valid = ValidUtf8Length(bytes.substr(i));
        out.append(bytes.data() + i, valid);
        i += valid;
        if (i >= n) break;
        out.append("\xEF\xBF\xBD");
        i += IllFormedLength(p, n, i);
    }
}

std::string RepairUtf8(std::string bytes) {
    const size_t valid = ValidUtf8Length(bytes);
    if (valid == bytes.size()) return bytes;
    std::string out(bytes, 0, valid);
    out.reserve(bytes.size() + 16);
    AppendRepairedUtf8(out, std::string_view(bytes).substr(valid));
    return out;
}

size_t Utf8CharCount(std::string_view text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string_view TakeByteOrderMark(std::string_view& bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        return "UTF-8";
    }
    if (bytes.starts_with("\xFF\xFE")) {
        bytes.remove_prefix(2);
        return "UTF-16LE";
    }
    if (bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
        return "UTF-16BE";
    }
    return {};
}
