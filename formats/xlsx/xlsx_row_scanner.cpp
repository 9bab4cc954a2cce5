#include "formats/xlsx/xlsx_row_scanner.h"

#include <cstring>

namespace {

// The next byte c: distances in markup are short, so a few bytes are looked at before memchr.
const char* FindByte(const char* p, const char* end, char c) {
    for (int i = 0; i < 16 && p < end; ++i, ++p)
        if (*p == c) return p;
    return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))) : nullptr;
}

const char* FindLt(const char* p, const char* end) { return FindByte(p, end, '<'); }

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Byte classes: bytes that end a name, bytes an attribute value needs decoding for, and the bytes
// names are made of (a name that does not start with a letter, "_", ":" or a non-ASCII byte, or
// holds anything but those, digits, "." and "-", is left to the tree to judge).
constexpr unsigned char kEndsName = 1;
constexpr unsigned char kNeedsDecoding = 2;
constexpr unsigned char kNameStart = 4;
constexpr unsigned char kNameChar = 8;
struct TByteClasses {
    unsigned char Of[256] = {};
    constexpr TByteClasses() {
        for (unsigned char c : {' ', '\t', '\n', '\r', '=', '>', '/', '<', '"', '\''}) Of[c] |= kEndsName;
        for (unsigned char c : {'&', '\t', '\n', '\r', '<'}) Of[c] |= kNeedsDecoding;
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
            if (start) Of[c] |= kNameStart | kNameChar;
            if ((c >= '0' && c <= '9') || c == '.' || c == '-') Of[c] |= kNameChar;
        }
    }
};
constexpr TByteClasses kClasses;

bool HasClass(char c, unsigned char cls) { return (kClasses.Of[static_cast<unsigned char>(c)] & cls) != 0; }

// "name" or "x:name".
bool IsNamed(std::string_view n, std::string_view name) {
    if (n.size() == name.size() + 2 && n[0] == 'x' && n[1] == ':') n.remove_prefix(2);
    return n == name;
}

bool IsWhitespaceOnly(std::string_view s) {
    for (char c : s)
        if (!IsXmlSpace(c)) return false;
    return true;
}

// An attribute value the tree would give differently (entities, whitespace conversion).
bool NeedsAttributeDecoding(std::string_view v) {
    for (char c : v)
        if (HasClass(c, kNeedsDecoding)) return true;
    return false;
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
    return static_cast<size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// Appends text with the five predefined entities decoded; false for any other "&".
bool AppendDecoded(std::string& out, std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    size_t pos = 0;
    for (;;) {
        size_t amp = text.find('&', pos);
        out.append(text.data() + pos, (amp == std::string_view::npos ? text.size() : amp) - pos);
        if (amp == std::string_view::npos) return true;
        bool known = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.compare(amp, entity.size(), entity) == 0) {
                out.push_back(c);
                pos = amp + entity.size();
                known = true;
                break;
            }
        }
        if (!known) return false;
    }
}

}  // namespace

TXlsxRowScanner::TXlsxRowScanner(std::string_view sheetData, std::string_view closeTag)
    : FBegin(sheetData.data()), FPos(sheetData.data()), FEnd(sheetData.data() + sheetData.size()), FCloseTag(closeTag) {}

TXlsxRowScanner::TResult TXlsxRowScanner::Next(TXlsxScannedRow& row) {
    for (;;) {
        const char* lt = FindLt(FPos, FEnd);
        if (lt == nullptr) {
            FPos = FEnd;
            FRestStart = static_cast<size_t>(FEnd - FBegin);
            return srEnd;
        }
        FPos = lt;
        FRestStart = static_cast<size_t>(lt - FBegin);
        if (!FCloseTag.empty() && StartsWith(lt, FEnd, FCloseTag)) return srClosed;
        if (lt + 1 < FEnd && (lt[1] == '!' || lt[1] == '?')) {
            if (!SkipMarkup()) return srMalformed;
            continue;
        }
        std::string_view name;
        if (!ReadStartTag(name)) return srMalformed;
        if (IsNamed(name, "row")) {
            if (!ScanRow(name, row)) return srMalformed;
            row.Text = std::string_view(lt, static_cast<size_t>(FPos - lt));
            return srRow;
        }
        bool selfClosing = false;
        if (!ReadAttributes(selfClosing, [](std::string_view, std::string_view) {})) return srMalformed;
        if (!selfClosing && !SkipElement(name)) return srMalformed;
    }
}

bool TXlsxRowScanner::ScanRow(std::string_view name, TXlsxScannedRow& row) {
    row.R = row.Ht = row.S = row.CustomHeight = row.CustomFormat = row.Hidden = {};
    row.Cells.clear();
    FNeedsTree = false;
    FArena.clear();
    FArenaValues.clear();
    unsigned seen = 0;
    bool selfClosing = false;
    auto onAttribute = [&](std::string_view n, std::string_view v) {
        std::string_view* field = nullptr;
        unsigned bit = 0;
        if (n == "r") field = &row.R, bit = 1;
        else if (n == "ht") field = &row.Ht, bit = 2;
        else if (n == "s") field = &row.S, bit = 4;
        else if (n == "customHeight") field = &row.CustomHeight, bit = 8;
        else if (n == "customFormat") field = &row.CustomFormat, bit = 16;
        else if (n == "hidden") field = &row.Hidden, bit = 32;
        if (field == nullptr || (seen & bit) != 0) return;  // the first of a repeated name counts
        seen |= bit;
        *field = v;
        if (NeedsAttributeDecoding(v)) FNeedsTree = true;
    };
    if (!ReadAttributes(selfClosing, onAttribute)) return false;
    if (!selfClosing) {
        for (;;) {
            const char* lt = FindLt(FPos, FEnd);
            if (lt == nullptr) return false;
            FPos = lt;
            if (lt + 1 < FEnd && lt[1] == '/') {
                if (!ReadEndTag(name)) return false;
                break;
            }
            if (lt + 1 < FEnd && (lt[1] == '!' || lt[1] == '?')) {
                if (!SkipMarkup()) return false;
                continue;
            }
            if (ScanPlainCell(row)) continue;
            std::string_view child;
            if (!ReadStartTag(child)) return false;
            bool childClosed = false;
            if (IsNamed(child, "c")) {
                if (!ScanCell(child, childClosed, row)) return false;
            } else {
                if (!ReadAttributes(childClosed, [](std::string_view, std::string_view) {})) return false;
                if (!childClosed && !SkipElement(child)) return false;
            }
        }
    }
    for (const TValueRef& ref : FArenaValues) row.Cells[ref.Cell].Value = std::string_view(FArena.data() + ref.Offset, ref.Size);
    row.NeedsTree = FNeedsTree;
    return true;
}

bool TXlsxRowScanner::ScanPlainCell(TXlsxScannedRow& row) {
    const char* p = FPos;
    if (FEnd - p < 4 || p[1] != 'c' || (p[2] != ' ' && p[2] != '>')) return false;
    p += 2;
    TXlsxScannedCell cell;
    while (*p == ' ') {
        if (FEnd - p < 5) return false;
        const char n = p[1];
        if ((n != 'r' && n != 's' && n != 't') || p[2] != '=' || p[3] != '"') return false;
        const char* value = p + 4;
        const char* q = value;
        while (q < FEnd && *q != '"' && !HasClass(*q, kNeedsDecoding)) ++q;
        if (q == FEnd || *q != '"') return false;
        (n == 'r' ? cell.Ref : n == 's' ? cell.Style : cell.Type) = std::string_view(value, static_cast<size_t>(q - value));
        p = q + 1;
        if (p == FEnd) return false;
    }
    if (*p != '>') return false;
    ++p;
    if (FEnd - p < 3 || p[0] != '<' || p[1] != 'v' || p[2] != '>') return false;
    const char* text = p + 3;
    const char* q = text;
    while (q < FEnd && *q != '<' && *q != '&' && *q != '\r') ++q;
    if (FEnd - q < 8 || std::memcmp(q, "</v></c>", 8) != 0) return false;
    cell.Value = std::string_view(text, static_cast<size_t>(q - text));
    row.Cells.push_back(cell);
    FPos = q + 8;
    return true;
}

bool TXlsxRowScanner::ScanCell(std::string_view name, bool& selfClosing, TXlsxScannedRow& row) {
    TXlsxScannedCell cell;
    auto onAttribute = [&](std::string_view n, std::string_view v) {
        if (n.size() != 1) return;
        std::string_view* field = n[0] == 'r' ? &cell.Ref : n[0] == 's' ? &cell.Style : n[0] == 't' ? &cell.Type : nullptr;
        if (field == nullptr) return;
        *field = v;  // the last of a repeated name counts
        if (NeedsAttributeDecoding(v)) FNeedsTree = true;
    };
    if (!ReadAttributes(selfClosing, onAttribute)) return false;
    const size_t index = row.Cells.size();
    row.Cells.push_back(cell);
    if (selfClosing) return true;

    // The usual shape, <v>plain text</v> and the cell's end tag, read without the general walk.
    if (FEnd - FPos >= 3 && FPos[0] == '<' && FPos[1] == 'v' && FPos[2] == '>') {
        const char* text = FPos + 3;
        const char* q = text;
        while (q < FEnd && *q != '<' && *q != '&' && *q != '\r') ++q;
        const size_t n = name.size();
        if (static_cast<size_t>(FEnd - q) >= 4 + 3 + n && std::memcmp(q, "</v></", 6) == 0 &&
            std::memcmp(q + 6, name.data(), n) == 0 && q[6 + n] == '>') {
            row.Cells[index].Value = std::string_view(text, static_cast<size_t>(q - text));
            FPos = q + 7 + n;
            return true;
        }
    }

    // The value so far: a view of the text, or a stretch of the arena.
    std::string_view value;
    bool inArena = false;
    size_t arenaOffset = 0, arenaSize = 0;
    std::vector<TPiece>& pieces = FPieces;
    auto collect = [&](std::string_view element, bool closed) -> bool {
        // The text and CDATA pieces of one element; anything else inside makes the row a tree's.
        if (closed) return true;
        const size_t first = pieces.size();
        for (;;) {
            const char* lt = FindLt(FPos, FEnd);
            if (lt == nullptr) return false;
            if (lt > FPos) {
                std::string_view text(FPos, static_cast<size_t>(lt - FPos));
                if (text.find('\r') != std::string_view::npos) FNeedsTree = true;
                pieces.push_back({text, false});
            }
            FPos = lt;
            if (lt + 1 < FEnd && lt[1] == '/') {
                if (!ReadEndTag(element)) return false;
                break;
            }
            if (StartsWith(lt, FEnd, "<![CDATA[")) {
                const char* body = lt + 9;
                std::string_view rest(body, static_cast<size_t>(FEnd - body));
                size_t close = rest.find("]]>");
                if (close == std::string_view::npos) return false;
                std::string_view text = rest.substr(0, close);
                if (text.find('\r') != std::string_view::npos) FNeedsTree = true;
                pieces.push_back({text, true});
                FPos = body + close + 3;
                continue;
            }
            FNeedsTree = true;
            if (lt + 1 < FEnd && (lt[1] == '!' || lt[1] == '?')) {
                if (!SkipMarkup()) return false;
                continue;
            }
            std::string_view inner;
            bool innerClosed = false;
            if (!ReadStartTag(inner) || !ReadAttributes(innerClosed, [](std::string_view, std::string_view) {}))
                return false;
            if (!innerClosed && !SkipElement(inner)) return false;
        }
        // A whitespace-only text counts only as the element's single piece.
        if (pieces.size() - first > 1) {
            size_t kept = first;
            for (size_t i = first; i < pieces.size(); ++i)
                if (pieces[i].Cdata || !IsWhitespaceOnly(pieces[i].Text)) pieces[kept++] = pieces[i];
            pieces.resize(kept);
        }
        return true;
    };
    // value := (keepOld ? value : "") + pieces
    auto assign = [&](bool keepOld) {
        const bool oldEmpty = !keepOld || (inArena ? arenaSize == 0 : value.empty());
        if (oldEmpty && pieces.empty()) {
            value = {};
            inArena = false;
            return;
        }
        if (oldEmpty && pieces.size() == 1 &&
            (pieces[0].Cdata || pieces[0].Text.find('&') == std::string_view::npos)) {
            value = pieces[0].Text;
            inArena = false;
            return;
        }
        const size_t offset = FArena.size();
        if (keepOld) {
            if (inArena) {
                FArena.reserve(FArena.size() + arenaSize);
                FArena.append(FArena.data() + arenaOffset, arenaSize);
            } else {
                FArena.append(value);
            }
        }
        for (const TPiece& piece : pieces) {
            if (piece.Cdata) FArena.append(piece.Text);
            else if (!AppendDecoded(FArena, piece.Text)) FNeedsTree = true;
        }
        inArena = true;
        arenaOffset = offset;
        arenaSize = FArena.size() - offset;
    };

    const std::string_view type = cell.Type;
    for (;;) {
        const char* lt = FindLt(FPos, FEnd);
        if (lt == nullptr) return false;
        FPos = lt;
        if (lt + 1 < FEnd && lt[1] == '/') {
            if (!ReadEndTag(name)) return false;
            break;
        }
        if (lt + 1 < FEnd && (lt[1] == '!' || lt[1] == '?')) {
            if (!SkipMarkup()) return false;
            continue;
        }
        std::string_view child;
        bool childClosed = false;
        if (!ReadStartTag(child) || !ReadAttributes(childClosed, [](std::string_view, std::string_view) {}))
            return false;
        if (IsNamed(child, "v")) {
            pieces.clear();
            if (!collect(child, childClosed)) return false;
            assign(false);
        } else if (IsNamed(child, "is")) {
            pieces.clear();
            if (!childClosed) {
                // The t elements of the inline string, and of its runs when the cell is an inline string.
                for (;;) {
                    const char* at = FindLt(FPos, FEnd);
                    if (at == nullptr) return false;
                    FPos = at;
                    if (at + 1 < FEnd && at[1] == '/') {
                        if (!ReadEndTag(child)) return false;
                        break;
                    }
                    if (at + 1 < FEnd && (at[1] == '!' || at[1] == '?')) {
                        if (!SkipMarkup()) return false;
                        continue;
                    }
                    std::string_view part;
                    bool partClosed = false;
                    if (!ReadStartTag(part) || !ReadAttributes(partClosed, [](std::string_view, std::string_view) {}))
                        return false;
                    if (IsNamed(part, "t")) {
                        if (!collect(part, partClosed)) return false;
                    } else if (IsNamed(part, "r") && type == "inlineStr" && !partClosed) {
                        for (;;) {
                            const char* rt = FindLt(FPos, FEnd);
                            if (rt == nullptr) return false;
                            FPos = rt;
                            if (rt + 1 < FEnd && rt[1] == '/') {
                                if (!ReadEndTag(part)) return false;
                                break;
                            }
                            if (rt + 1 < FEnd && (rt[1] == '!' || rt[1] == '?')) {
                                if (!SkipMarkup()) return false;
                                continue;
                            }
                            std::string_view runPart;
                            bool runClosed = false;
                            if (!ReadStartTag(runPart) ||
                                !ReadAttributes(runClosed, [](std::string_view, std::string_view) {}))
                                return false;
                            if (IsNamed(runPart, "t")) {
                                if (!collect(runPart, runClosed)) return false;
                            } else if (!runClosed && !SkipElement(runPart)) {
                                return false;
                            }
                        }
                    } else if (!partClosed && !SkipElement(part)) {
                        return false;
                    }
                }
            }
            assign(true);
        } else if (!childClosed && !SkipElement(child)) {
            return false;
        }
    }
    if (inArena) FArenaValues.push_back({index, arenaOffset, arenaSize});
    else row.Cells[index].Value = value;
    return true;
}

bool TXlsxRowScanner::SkipMarkup() {
    if (StartsWith(FPos, FEnd, "<!--")) {
        std::string_view rest(FPos + 4, static_cast<size_t>(FEnd - FPos - 4));
        size_t close = rest.find("-->");
        if (close == std::string_view::npos) return false;
        FPos = rest.data() + close + 3;
        return true;
    }
    if (StartsWith(FPos, FEnd, "<![CDATA[")) {
        std::string_view rest(FPos + 9, static_cast<size_t>(FEnd - FPos - 9));
        size_t close = rest.find("]]>");
        if (close == std::string_view::npos) return false;
        FPos = rest.data() + close + 3;
        return true;
    }
    // Processing instructions (whose names the tree checks), document type declarations and other
    // markup are left to the tree.
    return false;
}

bool TXlsxRowScanner::ReadStartTag(std::string_view& name) {
    const char* p = FPos + 1;  // after "<"
    const char* start = p;
    if (p == FEnd || !HasClass(*p, kNameStart)) return false;
    while (p < FEnd && HasClass(*p, kNameChar)) ++p;
    if (p == FEnd || !HasClass(*p, kEndsName)) return false;
    name = std::string_view(start, static_cast<size_t>(p - start));
    FPos = p;
    return true;
}

template <class F>
bool TXlsxRowScanner::ReadAttributes(bool& selfClosing, F&& onAttribute) {
    const char* p = FPos;
    for (;;) {
        // The usual form, one space, a name and ="value", without the general checks.
        if (FEnd - p > 4 && p[0] == ' ' && HasClass(p[1], kNameStart)) {
            const char* n = p + 1;
            const char* q = n + 1;
            while (q < FEnd && HasClass(*q, kNameChar)) ++q;
            if (FEnd - q > 2 && q[0] == '=' && q[1] == '"') {
                const char* close = FindByte(q + 2, FEnd, '"');
                if (close != nullptr && FEnd - close > 1 && (close[1] == ' ' || close[1] == '>' || close[1] == '/')) {
                    onAttribute(std::string_view(n, static_cast<size_t>(q - n)),
                                std::string_view(q + 2, static_cast<size_t>(close - q - 2)));
                    p = close + 1;
                    continue;
                }
            }
        }
        while (p < FEnd && IsXmlSpace(*p)) ++p;
        if (p == FEnd) return false;
        if (*p == '>') {
            selfClosing = false;
            FPos = p + 1;
            return true;
        }
        if (*p == '/') {
            if (p + 1 >= FEnd || p[1] != '>') return false;
            selfClosing = true;
            FPos = p + 2;
            return true;
        }
        if (p != FPos && !IsXmlSpace(p[-1])) return false;  // attributes are separated by whitespace
        const char* nameStart = p;
        if (!HasClass(*p, kNameStart)) return false;
        while (p < FEnd && HasClass(*p, kNameChar)) ++p;
        if (p == FEnd || !HasClass(*p, kEndsName)) return false;
        std::string_view attrName(nameStart, static_cast<size_t>(p - nameStart));
        while (p < FEnd && IsXmlSpace(*p)) ++p;
        if (p == FEnd || *p != '=') return false;
        ++p;
        while (p < FEnd && IsXmlSpace(*p)) ++p;
        if (p == FEnd || (*p != '"' && *p != '\'')) return false;
        const char quote = *p++;
        const char* close = FindByte(p, FEnd, quote);
        if (close == nullptr) return false;
        onAttribute(attrName, std::string_view(p, static_cast<size_t>(close - p)));
        p = close + 1;
        if (p < FEnd && !IsXmlSpace(*p) && *p != '>' && *p != '/') return false;
    }
}

bool TXlsxRowScanner::ReadEndTag(std::string_view name) {
    const char* p = FPos + 2;  // after "</"
    if (static_cast<size_t>(FEnd - p) < name.size() || std::memcmp(p, name.data(), name.size()) != 0) return false;
    p += name.size();
    while (p < FEnd && IsXmlSpace(*p)) ++p;
    if (p == FEnd || *p != '>') return false;
    FPos = p + 1;
    return true;
}

bool TXlsxRowScanner::SkipElement(std::string_view name) {
    // Nested elements are matched by name; their content is not looked at.
    FStack.clear();
    FStack.push_back(name);
    while (!FStack.empty()) {
        const char* lt = FindLt(FPos, FEnd);
        if (lt == nullptr) return false;
        FPos = lt;
        if (lt + 1 < FEnd && lt[1] == '/') {
            if (!ReadEndTag(FStack.back())) return false;
            FStack.pop_back();
            continue;
        }
        if (lt + 1 < FEnd && (lt[1] == '!' || lt[1] == '?')) {
            if (!SkipMarkup()) return false;
            continue;
        }
        std::string_view inner;
        bool closed = false;
        if (!ReadStartTag(inner) || !ReadAttributes(closed, [](std::string_view, std::string_view) {})) return false;
        if (!closed) FStack.push_back(inner);
    }
    return true;
}
