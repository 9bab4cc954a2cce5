#include "formats/xlsx/xlsx_xml_pull.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "base/charset.h"
#include "base/errors.h"

namespace {

// The first c in [p, end), or nullptr: markup is dense, so the next few bytes are looked at
// before memchr is called.
const char* FindByte(const char* p, const char* end, char c) {
    for (int i = 0; i < 16 && p < end; ++i, ++p)
        if (*p == c) return p;
    return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))) : nullptr;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes for the start-tag scanner.
enum : uint8_t { kSpace = 1, kNameEnd = 2, kValueSpecial = 4, kValueStop = 8 };

constexpr struct TByteClasses {
    uint8_t Of[256] = {};
    constexpr TByteClasses() {
        for (const char c : {' ', '\t', '\n', '\r'}) Of[static_cast<unsigned char>(c)] |= kSpace | kNameEnd;
        // Quotes end a name here so that a name holding one goes the careful way.
        for (const char c : {'/', '>', '=', '<', '"', '\''}) Of[static_cast<unsigned char>(c)] |= kNameEnd;
        // Bytes that make an attribute value need decoding or checking.
        for (const char c : {'<', '&', '\r', '\n', '\t'}) Of[static_cast<unsigned char>(c)] |= kValueSpecial | kValueStop;
        Of[static_cast<unsigned char>('"')] |= kValueStop;
        Of[static_cast<unsigned char>('\'')] |= kValueStop;
    }
} kClasses;

inline uint8_t ClassOf(char c) { return kClasses.Of[static_cast<unsigned char>(c)]; }

bool IsNameStart(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
}

// Bytes after which a name ends ("<" only in markup that is not well-formed).
bool EndsName(char c) { return IsXmlSpace(c) || c == '/' || c == '>' || c == '=' || c == '<'; }

// The longest reference DecodeReference reads, from its "&" to its ";" inclusive.
constexpr size_t kMaxReference = 13;

// At "&": appends what the reference stands for and returns its length; 0 when it is no reference
// this parser knows (the "&" is then kept as written).
size_t DecodeReference(std::string_view raw, size_t at, std::string& out) {
    const size_t semi = raw.find(';', at + 1);
    if (semi == std::string_view::npos || semi - at + 1 > kMaxReference) return 0;
    const std::string_view name = raw.substr(at + 1, semi - at - 1);
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, c] : kEntities) {
        if (name == entity) {
            out.push_back(c);
            return semi - at + 1;
        }
    }
    if (name.size() < 2 || name[0] != '#') return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t cp = 0;
    for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        else return 0;
        cp = cp * (hex ? 16 : 10) + d;
        if (cp > 0x10FFFF) return 0;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    AppendUtf8(out, cp);
    return semi - at + 1;
}

// Where a piece of a text that fills the window ends. At least one byte stays behind, so the next
// event surely goes on with this text (the text may end exactly where the window does); and no
// reference or CR LF is cut in two, so that every piece decodes as the whole text would.
size_t TextPieceEnd(std::string_view held) {
    // held is a whole window: 64 bytes at least.
    size_t end = held.size() - 1;
    if (held[end - 1] == '\r') --end;
    // Only the last "&" can begin a reference whose ";" lies past the end: the first ";" after an
    // earlier one is either before the last "&" or makes a name holding "&", which is no reference.
    const size_t amp = held.rfind('&', end - 1);
    if (amp != std::string_view::npos && end - amp < kMaxReference &&
        held.substr(amp, end - amp).find(';') == std::string_view::npos) {
        end = amp;
        if (end > 0 && held[end - 1] == '\r') --end;
    }
    return end;
}

bool NeedsDecoding(std::string_view raw, bool attribute) {
    for (char c : raw)
        if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) return true;
    return false;
}

}  // namespace

// The source read in pieces of the window's size, kept in a ring of a few: once the parser has
// taken the first megabyte (a text that long is likely to go on), filled ahead of it by a thread of
// their own when there is more than one processor, until then (and on one processor) when the
// parser asks. A piece the source failed on holds its fault; the source is not asked again after it
// or after the end.
struct TXmlPullParser::TReadAhead {
    struct TPiece {
        std::unique_ptr<char[]> Bytes;
        size_t Size = 0;
        std::exception_ptr Error;
    };
    static constexpr size_t kPieces = 8;
    static constexpr uint64_t kThreadAfter = uint64_t{1} << 20;

    TSource Source;
    size_t PieceSize;
    TPiece Pieces[kPieces];
    uint64_t Filled = 0;  // pieces filled so far; piece i is Pieces[i % kPieces]
    uint64_t Taken = 0;   // pieces the parser is done with; it reads from piece Taken
    size_t At = 0;        // bytes of piece Taken handed out
    bool Ended = false;   // the last piece filled is the end or a fault
    bool Stop = false;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::thread Thread;

    TReadAhead(TSource source, size_t pieceSize) : Source(std::move(source)), PieceSize(pieceSize) {}
    ~TReadAhead() {
        if (!Thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Stop = true;
        }
        Changed.notify_all();
        Thread.join();
    }

    // Fills a piece from the source; true when it is the last one.
    bool FillPiece(TPiece& piece) {
        if (!piece.Bytes) piece.Bytes = std::make_unique_for_overwrite<char[]>(PieceSize);
        try {
            piece.Size = Source(piece.Bytes.get(), PieceSize);
            return piece.Size == 0;
        } catch (...) {
            piece.Size = 0;
            piece.Error = std::current_exception();
            return true;
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(Mutex);
        while (true) {
            Changed.wait(lock, [this] { return Stop || (!Ended && Filled - Taken < kPieces); });
            if (Stop || Ended) return;
            TPiece& piece = Pieces[Filled % kPieces];
            lock.unlock();
            const bool last = FillPiece(piece);
            lock.lock();
            ++Filled;
            Ended = last;
            Changed.notify_all();
        }
    }

    // The piece the parser reads from, filled.
    TPiece& Current() {
        if (!Thread.joinable()) {
            if (Filled == Taken) {
                Ended = FillPiece(Pieces[Filled % kPieces]);
                ++Filled;
            }
        } else {
            std::unique_lock<std::mutex> lock(Mutex);
            Changed.wait(lock, [this] { return Filled > Taken; });
        }
        return Pieces[Taken % kPieces];
    }

    // The parser is done with the current piece: it may be filled again.
    void Release() {
        At = 0;
        if (!Thread.joinable()) {
            ++Taken;
            if (!Ended && Taken * PieceSize >= kThreadAfter && std::thread::hardware_concurrency() > 1)
                Thread = std::thread([this] { Run(); });
            return;
        }
        bool wake;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            ++Taken;
            wake = Filled - Taken == kPieces - 1;  // the thread may wait for this room
        }
        if (wake) Changed.notify_all();
    }
};

TXmlPullParser::TXmlPullParser(TSource source, size_t window)
    : FAhead(std::make_unique<TReadAhead>(std::move(source), std::max<size_t>(window, 64))),
      FOwned(std::make_unique_for_overwrite<char[]>(std::max<size_t>(window, 64))), FBuf(FOwned.get()),
      FCap(std::max<size_t>(window, 64)) {}

TXmlPullParser::~TXmlPullParser() = default;
TXmlPullParser::TXmlPullParser(TXmlPullParser&&) noexcept = default;
TXmlPullParser& TXmlPullParser::operator=(TXmlPullParser&&) noexcept = default;

TXmlPullParser::TXmlPullParser(std::string_view text)
    : FBuf(const_cast<char*>(text.data())), FCap(text.size()), FEnd(text.size()), FSizeHint(text.size()),
      FSourceDone(true) {}

TXmlPullParser TXmlPullParser::OfText(std::string_view text) { return TXmlPullParser(text); }


std::string_view TXmlPullParser::Attr(std::string_view name) const {
    for (const TAttr& a : FAttrs)
        if (a.Name == name) return a.Value;
    return {};
}

void TXmlPullParser::Fail(const char* what) const {
    throw EXmlError(what, FBase + FPos);
}

bool TXmlPullParser::Fill() {
    if (FSourceDone) return false;
    if (FPos > 0) {
        std::memmove(FBuf, FBuf + FPos, FEnd - FPos);
        FBase += FPos;
        FEnd -= FPos;
        FPos = 0;
    }
    if (FEnd == FCap) {
        auto bigger = std::make_unique_for_overwrite<char[]>(FCap * 2);
        std::memcpy(bigger.get(), FBuf, FEnd);
        FOwned = std::move(bigger);
        FBuf = FOwned.get();
        FCap *= 2;
    }
    // The free room is filled as far as the text goes; a fault of the source is raised once the
    // bytes before it are used up.
    const size_t start = FEnd;
    while (FEnd < FCap) {
        TReadAhead::TPiece& piece = FAhead->Current();
        if (piece.Error || piece.Size == 0) {
            if (FEnd > start) break;
            FSourceDone = true;
            if (piece.Error) std::rethrow_exception(piece.Error);
            return false;
        }
        const size_t n = std::min(piece.Size - FAhead->At, FCap - FEnd);
        std::memcpy(FBuf + FEnd, piece.Bytes.get() + FAhead->At, n);
        FAhead->At += n;
        FEnd += n;
        if (FAhead->At == piece.Size) FAhead->Release();
    }
    return true;
}

bool TXmlPullParser::Ensure(size_t n) {
    while (FEnd - FPos < n)
        if (!Fill()) return false;
    return true;
}

size_t TXmlPullParser::TokenEnd(std::string_view close) {
    size_t from = 2;  // offset from FPos where the search goes on
    for (;;) {
        const std::string_view held(FBuf + FPos, FEnd - FPos);
        const size_t at = held.find(close, from);
        if (at != std::string_view::npos) return FPos + at + close.size();
        if (held.size() >= close.size()) from = std::max(from, held.size() - close.size() + 1);
        if (!Fill()) Fail("unexpected end of text");
    }
}

void TXmlPullParser::SkipPast(std::string_view close) {
    size_t from = 2;
    for (;;) {
        const std::string_view held(FBuf + FPos, FEnd - FPos);
        const size_t at = held.find(close, from);
        if (at != std::string_view::npos) {
            FPos += at + close.size();
            return;
        }
        // Nothing of the skipped text is kept but a possible start of the closing sequence, and never
        // the opening bytes before `from` ("<?>" does not close what "<?" opened, however the text is fed).
        size_t next = held.size() >= close.size() ? held.size() - close.size() + 1 : 0;
        next = std::max(next, std::min(from, held.size()));
        FPos += next;
        from -= std::min(from, next);
        if (!Fill()) Fail("unexpected end of text");
    }
}

size_t TXmlPullParser::TagEnd() {
    // The first ">" outside quoted attribute values.
    size_t d = 1;
    for (;;) {
        const char* p = FBuf + FPos;
        const size_t n = FEnd - FPos;
        while (d < n) {
            const char* gt = FindByte(p + d, p + n, '>');
            const size_t stop = gt != nullptr ? static_cast<size_t>(gt - p) : n;
            size_t q = d;
            while (q < stop && p[q] != '"' && p[q] != '\'') ++q;
            if (q == stop) {
                if (gt != nullptr) return FPos + stop + 1;
                d = n;
                break;
            }
            const char* close = FindByte(p + q + 1, p + n, p[q]);
            if (close == nullptr) break;  // the value goes on past the text held
            d = static_cast<size_t>(close - p) + 1;
        }
        if (!Fill()) Fail("unexpected end of text");
    }
}

void TXmlPullParser::DecodeInto(std::string& out, std::string_view raw, bool attribute) {
    size_t i = 0;
    while (i < raw.size()) {
        size_t j = i;
        while (j < raw.size() && raw[j] != '&' && raw[j] != '\r' && !(attribute && (raw[j] == '\n' || raw[j] == '\t'))) ++j;
        out.append(raw.data() + i, j - i);
        if (j == raw.size()) break;
        const char c = raw[j];
        if (c == '&') {
            const size_t used = DecodeReference(raw, j, out);
            if (used == 0) {
                out.push_back('&');
                i = j + 1;
            } else {
                i = j + used;
            }
        } else if (c == '\r') {
            out.push_back(attribute ? ' ' : '\n');
            i = j + 1;
            if (i < raw.size() && raw[i] == '\n') ++i;
        } else {
            out.push_back(' ');
            i = j + 1;
        }
    }
}

void TXmlPullParser::SkipProlog() {
    if (Ensure(3) && std::memcmp(FBuf + FPos, "\xEF\xBB\xBF", 3) == 0) FPos += 3;
    for (;;) {
        while (FPos < FEnd || Fill()) {
            if (!IsXmlSpace(FBuf[FPos])) break;
            ++FPos;
        }
        if (FPos == FEnd) Fail("no root element");
        if (FBuf[FPos] != '<') Fail("text before the root element");
        Ensure(4);
        const std::string_view head(FBuf + FPos, FEnd - FPos);
        if (head.substr(0, 2) == "<?") {
            SkipPast("?>");
        } else if (head.substr(0, 4) == "<!--") {
            SkipPast("-->");
        } else if (head.substr(0, 2) == "<!") {
            // A document type declaration, with its internal subset; nothing in it is used.
            size_t d = 2;
            int brackets = 0;
            char quote = 0;
            for (;;) {
                for (; FPos + d < FEnd; ++d) {
                    const char c = FBuf[FPos + d];
                    if (quote != 0) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '[') {
                        ++brackets;
                    } else if (c == ']') {
                        --brackets;
                    } else if (c == '>' && brackets <= 0) {
                        break;
                    }
                }
                if (FPos + d < FEnd) break;
                if (!Fill()) Fail("unexpected end of text");
            }
            FPos += d + 1;
        } else {
            return;
        }
    }
}

bool TXmlPullParser::ScanStartTag() {
    // The usual start tag, held whole in the buffer: a name, attributes written name="value" with
    // nothing to decode, then ">" or "/>". Anything else is left to TagEnd and ParseStartTag.
    const char* p = FBuf + FPos + 1;
    const char* const end = FBuf + FEnd;
    if (p == end || !IsNameStart(*p)) return false;
    const char* const nameStart = p;
    while (p < end && !(ClassOf(*p) & kNameEnd)) ++p;
    if (p == end) return false;
    const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
    FAttrs.clear();
    bool selfClosing = false;
    for (;;) {
        if (*p == '>') break;
        if (*p == '/') {
            if (p + 1 == end || p[1] != '>') return false;
            selfClosing = true;
            ++p;
            break;
        }
        if (!(ClassOf(*p) & kSpace)) return false;
        do {
            if (++p == end) return false;
        } while (ClassOf(*p) & kSpace);
        if (*p == '>' || *p == '/') continue;
        if (!IsNameStart(*p)) return false;
        const char* const attrName = p;
        while (p < end && !(ClassOf(*p) & kNameEnd)) ++p;
        if (end - p < 2 || *p != '=' || (p[1] != '"' && p[1] != '\'')) return false;
        const std::string_view attr(attrName, static_cast<size_t>(p - attrName));
        const char quote = p[1];
        const char* const value = p + 2;
        // Values are short: one pass finds the closing quote and anything that needs decoding.
        const char* close = value;
        for (;;) {
            if (close >= end) return false;
            if (ClassOf(*close) & kValueStop) {
                if (*close == quote) break;
                if (ClassOf(*close) & kValueSpecial) return false;
            }
            ++close;
        }
        if (close + 1 == end) return false;
        FAttrs.push_back({attr, std::string_view(value, static_cast<size_t>(close - value))});
        p = close + 1;
    }
    if (FStack.size() <= FDepth) FStack.emplace_back();
    FStack[FDepth].assign(name);
    FName = FStack[FDepth];
    ++FDepth;
    FPendingEnd = selfClosing;
    FPos = static_cast<size_t>(p + 1 - FBuf);
    return true;
}

void TXmlPullParser::ParseStartTag(size_t end) {
    const char* p = FBuf + FPos + 1;
    const char* const stop = FBuf + end - 1;  // at ">"
    if (p == stop || !IsNameStart(*p)) Fail("invalid element name");
    const char* nameStart = p;
    while (p < stop && !EndsName(*p)) ++p;
    if (p < stop && (*p == '=' || *p == '<')) Fail("invalid element name");
    const std::string_view name(nameStart, static_cast<size_t>(p - nameStart));
    FAttrs.clear();
    FAttrText.clear();
    FAttrText.reserve(end - FPos);  // decoded values are never longer than written ones
    bool selfClosing = false;
    for (;;) {
        const char* before = p;
        while (p < stop && IsXmlSpace(*p)) ++p;
        if (p == stop) break;
        if (*p == '/') {
            if (p + 1 != stop) Fail("invalid tag");
            selfClosing = true;
            break;
        }
        if (p == before || !IsNameStart(*p)) Fail("invalid attribute");
        const char* attrName = p;
        while (p < stop && !EndsName(*p)) ++p;
        const std::string_view attr(attrName, static_cast<size_t>(p - attrName));
        if (p < stop && *p == '<') Fail("invalid attribute");
        while (p < stop && IsXmlSpace(*p)) ++p;
        if (p == stop || *p != '=') Fail("attribute without value");
        ++p;
        while (p < stop && IsXmlSpace(*p)) ++p;
        if (p == stop || (*p != '"' && *p != '\'')) Fail("attribute value without quotes");
        const char quote = *p++;
        const char* value = p;
        while (p < stop && *p != quote) ++p;
        if (p == stop) Fail("attribute value without its end");
        std::string_view raw(value, static_cast<size_t>(p - value));
        if (raw.find('<') != std::string_view::npos) Fail("'<' in an attribute value");
        ++p;
        if (NeedsDecoding(raw, true)) {
            const size_t at = FAttrText.size();
            DecodeInto(FAttrText, raw, true);
            raw = std::string_view(FAttrText).substr(at);
        }
        FAttrs.push_back({attr, raw});
    }
    if (FStack.size() <= FDepth) FStack.emplace_back();
    FStack[FDepth].assign(name);
    FName = FStack[FDepth];
    ++FDepth;
    FPendingEnd = selfClosing;
}

TXmlPullParser::TEvent TXmlPullParser::Next() {
    if (FPendingEnd) {
        FPendingEnd = false;
        --FDepth;
        FName = FStack[FDepth];
        if (FDepth == 0) FDone = true;
        return xeEnd;
    }
    if (FDone) return xeEof;
    if (!FStarted) {
        SkipProlog();
        FStarted = true;
    }
    for (;;) {
        if (FPos == FEnd && !Fill()) {
            if (FDepth > 0) Fail("unexpected end of text");
            FDone = true;
            return xeEof;
        }
        if (FBuf[FPos] != '<') {
            size_t d = 0;
            FTextGoesOn = false;
            for (;;) {
                const char* lt = FindByte(FBuf + FPos + d, FBuf + FEnd, '<');
                if (lt != nullptr) {
                    d = static_cast<size_t>(lt - (FBuf + FPos));
                    break;
                }
                d = FEnd - FPos;
                if (FPos == 0 && FEnd == FCap && !FSourceDone) {
                    // The window is full of text: it is handed out in pieces.
                    d = TextPieceEnd(std::string_view(FBuf, d));
                    FTextGoesOn = true;
                    break;
                }
                if (!Fill()) break;
            }
            const std::string_view raw(FBuf + FPos, d);
            FPos += d;
            if (FDepth == 0) Fail("text outside the root element");
            FCdata = false;
            if (NeedsDecoding(raw, false)) {
                FTextHold.clear();
                DecodeInto(FTextHold, raw, false);
                FText = FTextHold;
            } else {
                FText = raw;
            }
            return xeText;
        }
        if (!Ensure(2)) Fail("unexpected end of text");
        const char next = FBuf[FPos + 1];
        if (next == '/') {
            size_t end;
            if (const char* gt = FindByte(FBuf + FPos + 2, FBuf + FEnd, '>'))
                end = static_cast<size_t>(gt - FBuf) + 1;
            else
                end = TokenEnd(">");
            std::string_view name(FBuf + FPos + 2, end - FPos - 3);
            while (!name.empty() && IsXmlSpace(name.back())) name.remove_suffix(1);
            if (FDepth == 0 || name != FStack[FDepth - 1]) Fail("mismatched end tag");
            FPos = end;
            --FDepth;
            FName = FStack[FDepth];
            if (FDepth == 0) FDone = true;
            return xeEnd;
        }
        if (next == '?') {
            SkipPast("?>");
            continue;
        }
        if (next == '!') {
            Ensure(9);
            const std::string_view head(FBuf + FPos, std::min<size_t>(FEnd - FPos, 9));
            if (head.substr(0, 4) == "<!--") {
                SkipPast("-->");
                continue;
            }
            if (head == "<![CDATA[") {
                const size_t end = TokenEnd("]]>");
                const std::string_view raw(FBuf + FPos + 9, end - FPos - 12);
                FPos = end;
                FCdata = true;
                FTextGoesOn = false;
                if (raw.find('\r') != std::string_view::npos) {
                    // Line ends are normalised in CDATA too; nothing else is decoded there.
                    FTextHold.clear();
                    for (size_t i = 0; i < raw.size(); ++i) {
                        if (raw[i] != '\r') {
                            FTextHold.push_back(raw[i]);
                            continue;
                        }
                        FTextHold.push_back('\n');
                        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
                    }
                    FText = FTextHold;
                } else {
                    FText = raw;
                }
                return xeText;
            }
            Fail("markup not allowed here");
        }
        if (ScanStartTag()) return xeStart;
        const size_t end = TagEnd();
        ParseStartTag(end);
        FPos = end;
        return xeStart;
    }
}

void TXmlPullParser::SkipElement() {
    const size_t depth = FDepth - 1;
    while (FDepth > depth) {
        if (Next() == xeEof) return;
    }
}

bool TXmlPullParser::TakePlainText(std::string& out) {
    if (FPendingEnd || FDepth == 0) return false;
    const char* const p = FBuf + FPos;
    const char* const end = FBuf + FEnd;
    const char* const lt = FindByte(p, end, '<');
    if (lt == nullptr) return false;
    const size_t length = static_cast<size_t>(lt - p);
    if (length <= 32) {
        for (const char* q = p; q < lt; ++q)
            if (*q == '&' || *q == '\r') return false;
    } else if (std::memchr(p, '&', length) != nullptr || std::memchr(p, '\r', length) != nullptr) {
        return false;
    }
    const std::string_view name = FStack[FDepth - 1];
    if (static_cast<size_t>(end - lt) < name.size() + 3 || lt[1] != '/' ||
        std::memcmp(lt + 2, name.data(), name.size()) != 0 || lt[2 + name.size()] != '>')
        return false;
    out.append(p, static_cast<size_t>(lt - p));
    FPos = static_cast<size_t>(lt + 3 + name.size() - FBuf);
    --FDepth;
    FName = FStack[FDepth];
    if (FDepth == 0) FDone = true;
    return true;
}

void AppendXmlElementText(TXmlPullParser& xml, std::string& out) {
    if (xml.TakePlainText(out)) return;
    const size_t base = out.size();
    size_t nodes = 0;
    size_t blankFirst = 0;  // length of a first node of blanks (kept only when it stays alone)
    bool inText = false;    // a text node handed out in pieces goes on
    size_t nodeStart = 0;
    bool nodeBlank = false;
    for (;;) {
        const TXmlPullParser::TEvent e = xml.Next();
        if (e == TXmlPullParser::xeEnd || e == TXmlPullParser::xeEof) break;
        if (e == TXmlPullParser::xeStart) {
            ++nodes;
            xml.SkipElement();
            continue;
        }
        if (!inText) {
            ++nodes;
            nodeStart = out.size();
            nodeBlank = !xml.Cdata();
        }
        const std::string_view text = xml.Text();
        for (size_t i = 0; nodeBlank && i < text.size(); ++i) nodeBlank = IsXmlSpace(text[i]);
        out.append(text);
        inText = xml.TextGoesOn();
        if (inText) continue;
        if (nodeBlank) {
            if (nodes == 1) blankFirst = out.size() - base;
            else out.resize(nodeStart);
        } else if (blankFirst > 0) {
            out.erase(base, blankFirst);
            blankFirst = 0;
        }
    }
    if (blankFirst > 0 && nodes > 1) out.resize(base);
}

std::string_view XmlRelIdAttr(const TXmlPullParser& xml) {
    const std::string_view id = xml.Attr("r:id");
    if (!id.empty()) return id;
    for (size_t i = 0; i < xml.AttrCount(); ++i) {
        const std::string_view n = xml.AttrName(i);
        if (n.size() > 3 && n.substr(n.size() - 3) == ":id") return xml.AttrValue(i);
    }
    return {};
}
