#include "base/charset.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

#include "base/errors.h"

namespace {

class IconvHandle {
public:
    explicit IconvHandle(const std::string& charset)
        : handle_(iconv_open("UTF-8", charset.c_str())) {}
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// ASCII without the bytes that switch seven-bit sets such as ISO-2022-JP into another mode (SO, SI,
// ESC): text any set that agrees with ASCII reads as itself.
bool IsUnshiftedAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80 || c == 0x0E || c == 0x0F || c == 0x1B) return false;
    return true;
}

// True when the character set maps every ASCII byte to itself (UTF-7, UTF-16, EBCDIC and the like
// do not). Asked of iconv once per name and remembered.
bool AgreesWithAscii(const std::string& charset) {
    thread_local std::vector<std::pair<std::string, bool>> known;
    for (const auto& [name, agrees] : known)
        if (name == charset) return agrees;
    std::string ascii;
    for (int c = 1; c < 128; ++c) ascii.push_back(static_cast<char>(c));
    bool agrees = false;
    IconvHandle cd(charset);
    if (cd.valid()) {
        std::string out(ascii.size() * 4, '\0');
        char* in = ascii.data();
        size_t inLeft = ascii.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        agrees = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
                 std::string_view(out.data(), static_cast<size_t>(outPtr - out.data())) == ascii;
    }
    if (known.size() < 64) known.emplace_back(charset, agrees);
    return agrees;
}

}  // namespace

bool IsKnownCharset(const std::string& charset) { return IconvHandle(charset).valid(); }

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

namespace {

iconv_t AsIconv(void* handle) { return static_cast<iconv_t>(handle); }
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

}  // namespace

TUtf8Converter::TUtf8Converter(const std::string& charset) : handle_(iconv_open("UTF-8", charset.c_str())) {
    known_ = AsIconv(handle_) != kNoHandle;
    if (known_) agreesWithAscii_ = ::AgreesWithAscii(charset);
}

TUtf8Converter::~TUtf8Converter() {
    if (known_) iconv_close(AsIconv(handle_));
}

void TUtf8Converter::Append(std::string& out, std::string_view bytes) {
    // Character sets that agree with ASCII need no work for plain ASCII input.
    if (agreesWithAscii_ && IsUnshiftedAscii(bytes)) {
        out.append(bytes);
        return;
    }
    const size_t start = out.size();
    iconv_t cd = AsIconv(handle_);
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
