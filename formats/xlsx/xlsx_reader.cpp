#include "formats/xlsx/xlsx_reader.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <pugixml.hpp>

#include "formats/xlsx/xlsx_row_scanner.h"
#include "formats/xlsx/xlsx_xml_text.h"
#include "formats/xlsx/zip_reader.h"
#include "workbook/errors.h"
#include "workbook/number_text.h"
#include "workbook/numformat_builders.h"
#include "workbook/serial_date.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

namespace {

// Switch and counter for tests; reads may run on several threads at once.
std::atomic<bool> gXlsxRowScannerEnabled{true};
std::atomic<int> gXlsxWholePartReadings{0};

constexpr int kLastBuiltinNumFormat = 163;
constexpr uint32_t kMaxRows = 1048576;
constexpr uint32_t kMaxCols = 16384;
// A hyperlink range larger than this is applied to the cells that exist in it only.
constexpr uint64_t kMaxHyperlinkCells = 65536;

[[noreturn]] void DefectiveStructure() { throw EWorkbookReadError("Defective internal structure of xlsx file."); }

// Element names are compared as written; "x:name" counts as "name".
bool IsNamed(const pugi::xml_node& node, std::string_view name) {
    std::string_view n = node.name();
    if (n.size() == name.size() + 2 && n[0] == 'x' && n[1] == ':') n.remove_prefix(2);
    return n == name;
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view name) {
    pugi::xml_node plain;
    pugi::xml_node prefixed;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view n = c.name();
        if (n == name) return c;
        if (!prefixed && n.size() == name.size() + 2 && n.substr(0, 2) == "x:" && n.substr(2) == name) prefixed = c;
    }
    return prefixed;
}

std::string_view Attr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? std::string_view(a.value()) : std::string_view();
}

bool IsTrue(std::string_view s) {
    if (s == "1") return true;
    if (s.size() != 4) return false;
    std::string lower(s);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "true";
}

bool IsFalse(std::string_view s) {
    if (s == "0") return true;
    if (s.size() != 5) return false;
    std::string lower(s);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "false";
}

// The text of an element: its text and CDATA children, in order (CDATA holds text like any other).
// The common case, a single text child, is returned without copying.
std::string_view NodeText(const pugi::xml_node& node, std::string& scratch) {
    pugi::xml_node first = node.first_child();
    if (!first || (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)) return {};
    pugi::xml_node next = first.next_sibling();
    if (!next || (next.type() != pugi::node_pcdata && next.type() != pugi::node_cdata)) return first.value();
    scratch.assign(first.value());
    for (pugi::xml_node c = next; c && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata);
         c = c.next_sibling())
        scratch += c.value();
    return scratch;
}

void AppendNodeText(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node c = node.first_child(); c && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata);
         c = c.next_sibling())
        out += c.value();
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool TryParseInt(std::string_view s, int64_t& value) {
    s = TrimBlanks(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// A one-letter cell kind ("n", "s", "b", "e").
bool IsKind(std::string_view type, char kind) { return type.size() == 1 && type[0] == kind; }

// The usual form of indexes: one to nine digits, nothing else (the full parse handles the rest).
bool ParsePlainDigits(std::string_view s, int64_t& value) {
    if (s.empty() || s.size() > 9) return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Integer attributes whose failure ends the read.
int64_t ParseIntOrFail(std::string_view s) {
    int64_t v = 0;
    if (!TryParseInt(s, v)) throw EWorkbookReadError("\"" + std::string(s) + "\" is not a valid integer value.");
    return v;
}

double ParseFloatOrFail(std::string_view s);

// Numbers with "." as decimal separator and an optional exponent; blanks around are ignored.
bool TryParseNumber(std::string_view s, double& value) {
    s = TrimBlanks(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    size_t i = s.front() == '-' ? 1 : 0;
    if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(value);
}

double ParseFloatOrFail(std::string_view s) {
    double v = 0;
    if (!TryParseNumber(s, v)) throw EWorkbookReadError("\"" + std::string(s) + "\" is not a valid floating point value.");
    return v;
}

[[noreturn]] void ListIndexError(int64_t index) {
    throw EWorkbookReadError("List index (" + std::to_string(index) + ") out of bounds");
}

// "xl/worksheets/" + "../comments1.xml" -> "xl/comments1.xml"; a leading "/" means the package root.
std::string ResolvePartName(std::string_view baseDir, std::string_view target) {
    std::string path = target.substr(0, 1) == "/" ? std::string(target.substr(1)) : std::string(baseDir) + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string result;
    for (const std::string& p : parts) {
        if (!result.empty()) result += '/';
        result += p;
    }
    return result;
}

std::string FileNamePortion(std::string_view path) {
    size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Texts copied into large blocks that never move, instead of one allocation each.
class TTextPool {
public:
    std::string_view Store(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() > kBlock / 4) {
            FLarge.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(FLarge.back().get(), text.data(), text.size());
            return std::string_view(FLarge.back().get(), text.size());
        }
        if (FBlocks.empty() || kBlock - FUsed < text.size()) {
            FBlocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
            FUsed = 0;
        }
        char* dest = FBlocks.back().get() + FUsed;
        std::memcpy(dest, text.data(), text.size());
        FUsed += text.size();
        return std::string_view(dest, text.size());
    }

private:
    static constexpr size_t kBlock = 1 << 20;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::vector<std::unique_ptr<char[]>> FLarge;
    size_t FUsed = 0;
};

struct TXlsxRelationship {
    std::string Id;
    std::string Type;
    std::string Target;
};
using TXlsxRelationshipList = std::vector<TXlsxRelationship>;

const TXlsxRelationship* FindRelationship(const TXlsxRelationshipList& list, std::string_view id) {
    for (const TXlsxRelationship& r : list)
        if (r.Id == id) return &r;
    return nullptr;
}

struct TSheetData {
    std::string Name;
    std::string SheetId;
    std::string RelId;
    bool Hidden = false;
    std::string Target;
    std::string RelsPart;
    TXlsxRelationshipList Relationships;
};

struct THyperlinkListData {
    std::string Ref;
    std::string Target;
    std::string ToolTip;
};

class TPackageReader {
public:
    // streaming: worksheets are read while their parts are inflated (see ReadWorksheetStreamed).
    TPackageReader(TsWorkbook& workbook, std::string_view data, std::vector<std::string>& numFormats,
                   std::function<void(TsWorksheet&)> finishSheet, bool streaming)
        : FWorkbook(workbook), FData(data), FNumFormats(numFormats), FFinishSheet(std::move(finishSheet)),
          FStreaming(streaming) {}

    void Read() {
        std::string part;
        if (!Extract("xl/workbook.xml", part)) DefectiveStructure();
        int activeTab = -1;
        {
            pugi::xml_document doc;
            Parse(doc, part);
            pugi::xml_node root = FirstElement(doc);
            if (pugi::xml_node pr = Child(root, "workbookPr")) {
                if (IsTrue(Attr(pr, "date1904"))) FDateMode = dm1904;
            }
            if (pugi::xml_node sheets = Child(root, "sheets")) {
                for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
                    if (s.type() != pugi::node_element || !IsNamed(s, "sheet")) continue;
                    TSheetData sheet;
                    sheet.Name = Attr(s, "name");
                    sheet.SheetId = Attr(s, "sheetId");
                    sheet.RelId = Attr(s, "r:id");
                    sheet.Hidden = Attr(s, "state") == "hidden";
                    FWorkbook.AddWorksheet(sheet.Name, true);
                    FSheets.push_back(std::move(sheet));
                }
            }
            if (pugi::xml_node views = Child(root, "bookViews")) {
                if (pugi::xml_node view = Child(views, "workbookView")) {
                    int64_t tab = 0;
                    if (TryParseInt(Attr(view, "activeTab"), tab) && tab >= 0 && tab < INT32_MAX)
                        activeTab = static_cast<int>(tab);
                }
            }
        }
        ReadRelationships("xl/_rels/workbook.xml.rels", FWorkbookRels);
        for (TSheetData& sheet : FSheets) {
            if (const TXlsxRelationship* rel = FindRelationship(FWorkbookRels, sheet.RelId)) sheet.Target = rel->Target;
            sheet.RelsPart = "xl/worksheets/_rels/" + FileNamePortion(sheet.Target) + ".rels";
            ReadRelationships(sheet.RelsPart, sheet.Relationships);
        }
        ReadStyles();
        ReadSharedStrings();
        for (size_t i = 0; i < FSheets.size(); ++i) {
            TsWorksheet* ws = FWorkbook.GetWorksheetByIndex(static_cast<int>(i));
            if (ws == nullptr) continue;
            if (FSheets[i].Hidden) ws->Options |= soHidden;
            ReadWorksheet(FSheets[i], static_cast<int>(i), *ws);
            if (static_cast<int>(i) == activeTab) FWorkbook.SelectWorksheet(ws);
        }
        // Drawings named by the worksheets must exist.
        for (const std::string& drawing : FDrawingParts)
            if (!ZipHasEntry(FData, drawing)) DefectiveStructure();
    }

private:
    bool Extract(std::string_view name, std::string& out) {
        out.clear();
        return UnzipToStream(FData, name, out);
    }

    static void Parse(pugi::xml_document& doc, std::string& text) {
        pugi::xml_parse_result result = doc.load_buffer_inplace(
            text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
        if (!result)
            throw EWorkbookReadError(std::string("XML error: ") + result.description() + " at offset " +
                                     std::to_string(result.offset));
    }

    static pugi::xml_node FirstElement(const pugi::xml_document& doc) {
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element) return n;
        return {};
    }

    void ReadRelationships(const std::string& partName, TXlsxRelationshipList& list) {
        if (!list.empty()) return;
        std::string part;
        if (!Extract(partName, part)) return;
        pugi::xml_document doc;
        Parse(doc, part);
        pugi::xml_node root = FirstElement(doc);
        pugi::xml_node n = root.child("Relationship");
        for (; n; n = n.next_sibling()) {
            if (std::string_view(n.name()) != "Relationship") continue;
            std::string_view id = Attr(n, "Id"), target = Attr(n, "Target");
            if (id.empty() || target.empty()) continue;
            list.push_back({std::string(id), std::string(Attr(n, "Type")), std::string(target)});
        }
    }

    // A font of the styles part or of a rich-text run, found in or added to the workbook's fonts.
    int FontIndexOf(const pugi::xml_node& fontNode) {
        TsFont font;
        font.FontName = FWorkbook.GetDefaultFont().FontName;
        font.Size = FWorkbook.GetDefaultFont().Size;
        for (pugi::xml_node c = fontNode.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            std::string_view val = Attr(c, "val");
            if (IsNamed(c, "name") || IsNamed(c, "rFont")) {
                if (!val.empty()) font.FontName = val;
            } else if (IsNamed(c, "sz")) {
                double size = 0;
                if (TryParseNumber(val, size) && size > 0 && size < 1000) font.Size = static_cast<float>(size);
            } else if (IsNamed(c, "b")) {
                if (!IsFalse(val)) font.Style |= fssBold;
            } else if (IsNamed(c, "i")) {
                if (!IsFalse(val)) font.Style |= fssItalic;
            } else if (IsNamed(c, "u")) {
                if (val != "none") font.Style |= fssUnderline;
            } else if (IsNamed(c, "strike")) {
                if (!IsFalse(val)) font.Style |= fssStrikeOut;
            } else if (IsNamed(c, "vertAlign")) {
                if (val == "superscript") font.Position = fpSuperscript;
                if (val == "subscript") font.Position = fpSubscript;
            } else if (IsNamed(c, "color")) {
                std::string_view rgb = Attr(c, "rgb");
                uint32_t argb = 0;
                if (rgb.size() == 8 && std::from_chars(rgb.data(), rgb.data() + 8, argb, 16).ptr == rgb.data() + 8)
                    font.Color = ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
            }
        }
        int index = FWorkbook.FindFont(font.FontName, font.Size, font.Style, font.Color, font.Position);
        return index >= 0 ? index : FWorkbook.AddFont(font);
    }

    void ReadStyles() {
        std::string part;
        if (!Extract("xl/styles.xml", part)) return;
        pugi::xml_document doc;
        Parse(doc, part);
        pugi::xml_node root = FirstElement(doc);
        std::vector<pugi::xml_node> fonts;
        if (pugi::xml_node list = Child(root, "fonts"))
            for (pugi::xml_node f = list.first_child(); f; f = f.next_sibling())
                if (f.type() == pugi::node_element && IsNamed(f, "font")) fonts.push_back(f);
        if (pugi::xml_node list = Child(root, "numFmts")) {
            for (pugi::xml_node f = list.first_child(); f; f = f.next_sibling()) {
                if (f.type() != pugi::node_element || !IsNamed(f, "numFmt")) continue;
                int64_t id = ParseIntOrFail(Attr(f, "numFmtId"));
                if (id < 0) ListIndexError(id);
                if (id < static_cast<int64_t>(FNumFormats.size()))
                    FNumFormats[static_cast<size_t>(id)] = Attr(f, "formatCode");
                else
                    FCustomNumFormats[id] = Attr(f, "formatCode");
            }
        }
        std::vector<int> fontIndexes(fonts.size(), -1);
        if (pugi::xml_node list = Child(root, "cellXfs")) {
            for (pugi::xml_node x = list.first_child(); x; x = x.next_sibling()) {
                if (x.type() != pugi::node_element || !IsNamed(x, "xf")) continue;
                TsCellFormat fmt;
                InitFormatRecord(fmt);
                fmt.ID = static_cast<int32_t>(FXfs.size());
                std::string_view numFmtId = Attr(x, "numFmtId");
                if (!numFmtId.empty() && !IsFalse(Attr(x, "applyNumberFormat"))) {
                    std::string code = NumFormatString(ParseIntOrFail(numFmtId));
                    if (!code.empty() && !IsGeneral(code)) {
                        int index = FWorkbook.AddNumberFormat(code);
                        if (const TsNumFormatParams* params = FWorkbook.GetNumberFormat(index)) {
                            fmt.NumberFormatIndex = index;
                            fmt.NumberFormat = params->NumFormat();
                            fmt.NumberFormatStr = code;
                            fmt.SetUsed(uffNumberFormat, true);
                        }
                    }
                }
                std::string_view fontId = Attr(x, "fontId");
                if (!fontId.empty() && !IsFalse(Attr(x, "applyFont"))) {
                    int64_t id = ParseIntOrFail(fontId);
                    if (id >= 0 && id < static_cast<int64_t>(fonts.size())) {
                        int& cached = fontIndexes[static_cast<size_t>(id)];
                        if (cached < 0) cached = FontIndexOf(fonts[static_cast<size_t>(id)]);
                        if (cached > 0) {
                            fmt.FontIndex = cached;
                            fmt.SetUsed(uffFont, true);
                        }
                    }
                }
                if (IsTrue(Attr(x, "applyAlignment"))) {
                    if (pugi::xml_node a = Child(x, "alignment")) {
                        if (IsTrue(Attr(a, "wrapText"))) fmt.SetUsed(uffWordWrap, true);
                        std::string_view h = Attr(a, "horizontal");
                        static const std::pair<std::string_view, TsHorAlignment> kHor[] = {
                            {"left", haLeft}, {"center", haCenter}, {"right", haRight},
                            {"justify", haJustified}, {"distributed", haDistributed}, {"fill", haFilled}};
                        for (const auto& [text, value] : kHor)
                            if (h == text) {
                                fmt.HorAlignment = value;
                                fmt.SetUsed(uffHorAlign, true);
                            }
                        std::string_view v = Attr(a, "vertical");
                        static const std::pair<std::string_view, TsVertAlignment> kVert[] = {
                            {"top", vaTop}, {"center", vaCenter}, {"bottom", vaBottom}};
                        for (const auto& [text, value] : kVert)
                            if (v == text) {
                                fmt.VertAlignment = value;
                                fmt.SetUsed(uffVertAlign, true);
                            }
                    }
                }
                FXfs.push_back(std::move(fmt));
            }
        }
    }

    static bool IsGeneral(std::string_view code) {
        if (code.size() != 7) return false;
        static constexpr std::string_view kGeneral = "general";
        for (size_t i = 0; i < 7; ++i)
            if (std::tolower(static_cast<unsigned char>(code[i])) != kGeneral[i]) return false;
        return true;
    }

    std::string NumFormatString(int64_t id) const {
        if (id < 0) ListIndexError(id);
        if (id < static_cast<int64_t>(FNumFormats.size())) return FNumFormats[static_cast<size_t>(id)];
        auto it = FCustomNumFormats.find(id);
        if (it != FCustomNumFormats.end()) return it->second;
        // Ids between the built-in ones and the highest defined id are empty entries.
        int64_t highest = FCustomNumFormats.empty() ? static_cast<int64_t>(FNumFormats.size()) - 1
                                                    : FCustomNumFormats.rbegin()->first;
        if (id > highest) ListIndexError(id);
        return {};
    }

    void ReadSharedStrings() {
        std::string part;
        if (!Extract("xl/sharedStrings.xml", part)) return;
        pugi::xml_document doc;
        Parse(doc, part);
        pugi::xml_node root = FirstElement(doc);
        // Room for the strings the part announces, as far as its size allows (each takes more
        // than ten bytes of text).
        int64_t announced = 0;
        if (TryParseInt(Attr(root, "uniqueCount"), announced) && announced > 0)
            FSharedStrings.reserve(static_cast<size_t>(std::min<int64_t>(announced, static_cast<int64_t>(part.size() / 10))));
        for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling()) {
            if (si.type() != pugi::node_element || !IsNamed(si, "si")) continue;
            // The usual string: one t element holding one piece of text.
            const pugi::xml_node t = si.first_child();
            if (t.type() == pugi::node_element && !t.next_sibling() && std::string_view(t.name()) == "t") {
                const pugi::xml_node piece = t.first_child();
                if (!piece) {
                    FSharedStrings.emplace_back();
                    continue;
                }
                if ((piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata) && !piece.next_sibling()) {
                    FSharedStrings.push_back(FSharedText.Store(piece.value()));
                    continue;
                }
            }
            std::string text;
            TsRichTextParams runs;
            for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                if (IsNamed(c, "t")) {
                    text.clear();
                    AppendNodeText(c, text);
                } else if (IsNamed(c, "r")) {
                    for (pugi::xml_node rc = c.first_child(); rc; rc = rc.next_sibling()) {
                        if (rc.type() != pugi::node_element) continue;
                        if (IsNamed(rc, "rPr")) {
                            TsRichTextParam run;
                            run.FirstIndex = static_cast<int32_t>(Utf8Chars(text) + 1);
                            run.FontIndex = FontIndexOf(rc);
                            run.HyperlinkIndex = -1;
                            runs.push_back(run);
                        } else if (IsNamed(rc, "t")) {
                            AppendNodeText(rc, text);
                        }
                    }
                }
            }
            if (!runs.empty()) FSharedRuns.emplace(FSharedStrings.size(), std::move(runs));
            FSharedStrings.push_back(FSharedText.Store(text));
        }
    }

    static size_t Utf8Chars(std::string_view s) {
        size_t n = 0;
        for (char c : s)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
        return n;
    }

    // The workbook's cell format for the file's style number (cached: one lookup per style).
    int FormatIndexOfStyle(std::string_view s) {
        int64_t id = 0;
        if (!ParsePlainDigits(s, id)) id = ParseIntOrFail(s);
        if (id < 0 || id >= static_cast<int64_t>(FXfs.size())) ListIndexError(id);
        if (FXfIndexes.empty()) FXfIndexes.assign(FXfs.size(), -1);
        int& cached = FXfIndexes[static_cast<size_t>(id)];
        if (cached < 0) cached = FWorkbook.AddCellFormat(FXfs[static_cast<size_t>(id)]);
        return cached;
    }

    // A chunk of rows that did not parse on its own (the worksheet is then parsed as a whole).
    struct TSliceFailed {};

    // Finds the content of the sheetData element in the part's text: [start, end).
    // The first occurrence of needle at or after pos (npos when none), skipping ahead by the
    // needle's length where it can: the worksheet text is large and full of "<".
    static size_t FindText(std::string_view text, std::string_view needle, size_t pos) {
        if (pos > text.size()) return std::string_view::npos;
        auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(),
                                 std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
        return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
    }

    static bool LocateSheetData(const std::string& text, size_t& start, size_t& end) {
        for (std::string_view open : {std::string_view("<sheetData"), std::string_view("<x:sheetData")}) {
            size_t at = FindText(text, open, 0);
            if (at == std::string::npos) continue;
            size_t after = at + open.size();
            if (after >= text.size() || (text[after] != '>' && text[after] != ' ' && text[after] != '\t' &&
                                         text[after] != '\r' && text[after] != '\n'))
                continue;
            size_t gt = text.find('>', after);
            if (gt == std::string::npos || text[gt - 1] == '/') return false;
            std::string_view close = open.size() == 10 ? "</sheetData>" : "</x:sheetData>";
            size_t closeAt = FindText(text, close, gt + 1);
            if (closeAt == std::string::npos) return false;
            start = gt + 1;
            end = closeAt;
            return true;
        }
        return false;
    }

    static std::string WorksheetPartName(const TSheetData& sheet, int index) {
        return sheet.Target.empty() ? "xl/worksheets/sheet" + std::to_string(index + 1) + ".xml"
                                    : "xl/worksheets/" + FileNamePortion(sheet.Target);
    }

    void ReadWorksheet(TSheetData& sheet, int index, TsWorksheet& ws) {
        std::string partName = WorksheetPartName(sheet, index);
        if (FStreaming) {
            ReadWorksheetStreamed(sheet, partName, ws);
            return;
        }
        std::string part;
        if (!Extract(partName, part)) return;
        // The cells are parsed in slices of rows, so the document tree never holds more than one
        // slice; everything around them is parsed as one small document. Text that cannot be cut
        // that way (a row end inside a comment or CDATA) falls back to one tree for the whole part.
        bool done = false;
        size_t start = 0, end = 0;
        if (LocateSheetData(part, start, end)) {
            std::string skeleton;
            skeleton.reserve(part.size() - (end - start));
            skeleton.append(part, 0, start);
            skeleton.append(part, end, std::string::npos);
            pugi::xml_document doc;
            if (doc.load_buffer_inplace(skeleton.data(), skeleton.size(),
                                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8)) {
                try {
                    ReadWorksheetTree(FirstElement(doc), sheet, ws, std::string_view(part).substr(start, end - start));
                    done = true;
                } catch (const TSliceFailed&) {
                }
            }
        }
        if (!done) {
            pugi::xml_document doc;
            Parse(doc, part);
            ReadWorksheetTree(FirstElement(doc), sheet, ws, std::nullopt);
        }
        part.clear();
        part.shrink_to_fit();
        ReadComments(sheet, ws);
        if (FFinishSheet) FFinishSheet(ws);
    }

    void ReadWorksheetTree(const pugi::xml_node& root, TSheetData& sheet, TsWorksheet& ws,
                           std::optional<std::string_view> rowsText) {
        const TRoots roots{root, pugi::xml_node()};
        ReadWorksheetHead(roots, sheet, ws);
        if (rowsText) {
            ReadSheetDataScanned(*rowsText, ws);
        } else if (pugi::xml_node data = Child(root, "sheetData")) {
            uint32_t rowCounter = 0;
            ReadSheetData(data, ws, rowCounter);
        }
        ReadWorksheetTail(roots, sheet, ws);
    }

    // The children of a worksheet's root element, held in one tree or in two (the elements before
    // the rows and those after them): an element is looked up as in the whole list of children.
    struct TRoots {
        pugi::xml_node Before;
        pugi::xml_node After;
        pugi::xml_node Child(std::string_view name) const {
            pugi::xml_node plain, prefixed;
            for (const pugi::xml_node& root : {Before, After}) {
                for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
                    if (c.type() != pugi::node_element) continue;
                    std::string_view n = c.name();
                    if (n == name) return c;
                    if (!prefixed && n.size() == name.size() + 2 && n.substr(0, 2) == "x:" && n.substr(2) == name)
                        prefixed = c;
                }
            }
            return prefixed;
        }
    };
    static constexpr std::string_view kHeadElements[] = {"drawing", "dimension", "sheetFormatPr", "cols"};

    // What is read before the rows: the drawing, the dimension's last column, default sizes, columns.
    void ReadWorksheetHead(const TRoots& roots, TSheetData& sheet, TsWorksheet& ws) {
        if (pugi::xml_node d = roots.Child("drawing")) {
            if (const TXlsxRelationship* rel = FindRelationship(sheet.Relationships, Attr(d, "r:id")))
                FDrawingParts.push_back(ResolvePartName("xl/worksheets/", rel->Target));
        }
        uint32_t lastDimCol = UINT32_MAX;
        if (pugi::xml_node dim = roots.Child("dimension")) {
            uint32_t r1, c1, r2, c2;
            if (ParseCellRangeString(Attr(dim, "ref"), r1, c1, r2, c2)) lastDimCol = c2;
        }
        if (pugi::xml_node fmt = roots.Child("sheetFormatPr")) {
            double v = 0;
            if (TryParseNumber(Attr(fmt, "defaultColWidth"), v) && v > 0 && v < 1000) ws.WriteDefaultColWidth(static_cast<float>(v), suChars);
            if (TryParseNumber(Attr(fmt, "defaultRowHeight"), v) && v > 0 && v < 2000) ws.WriteDefaultRowHeight(static_cast<float>(v), suPoints);
        }
        if (pugi::xml_node cols = roots.Child("cols")) ReadCols(cols, ws, lastDimCol);
    }

    // What is read after the rows: merged ranges and hyperlinks.
    void ReadWorksheetTail(const TRoots& roots, TSheetData& sheet, TsWorksheet& ws) {
        if (pugi::xml_node merged = roots.Child("mergeCells")) {
            for (pugi::xml_node m = merged.first_child(); m; m = m.next_sibling()) {
                if (m.type() != pugi::node_element || !IsNamed(m, "mergeCell")) continue;
                uint32_t r1, c1, r2, c2;
                if (ParseCellRangeString(Attr(m, "ref"), r1, c1, r2, c2) && r1 <= r2 && c1 <= c2)
                    ws.MergeCells(r1, c1, r2, c2);
            }
        }
        if (pugi::xml_node links = roots.Child("hyperlinks")) ReadHyperlinks(links, sheet, ws);
    }

    // A worksheet the streamed reading leaves to the reading of whole parts (see ReadFromStream).
    struct TStreamingRefused {};

    // The name of the document's root element: after a byte order mark, blanks, the declaration,
    // processing instructions and comments. Empty when the text is anything else.
    static std::string RootElementName(std::string_view text) {
        size_t i = 0;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
        for (;;) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
            if (text.substr(i, 2) == "<?") {
                size_t close = text.find("?>", i + 2);
                if (close == std::string_view::npos) return {};
                i = close + 2;
            } else if (text.substr(i, 4) == "<!--") {
                size_t close = text.find("-->", i + 4);
                if (close == std::string_view::npos) return {};
                i = close + 3;
            } else {
                break;
            }
        }
        if (i >= text.size() || text[i] != '<') return {};
        size_t end = ++i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n' &&
               text[end] != '>' && text[end] != '/' && text[end] != '<' && text[end] != '!' && text[end] != '?')
            ++end;
        return std::string(text.substr(i, end - i));
    }

    // Reads a worksheet while its part is inflated, a window of about a megabyte at a time, so the part is never held whole: the text before the rows (closed into a document of its own), the
    // rows through the scanner, then the text after them. It gives what ReadWorksheet gives for a
    // whole part; anything it is not sure of throws TStreamingRefused.
    void ReadWorksheetStreamed(TSheetData& sheet, const std::string& partName, TsWorksheet& ws) {
        constexpr size_t kWindow = 1 << 20;
        constexpr size_t kMaxHead = 16 << 20;
        TZipEntryReader in(FData, partName);
        if (!in.Found()) return;
        std::string buf;
        auto readMore = [&]() -> bool {
            const size_t before = buf.size();
            while (buf.size() == before && in.ReadMore(buf, kWindow)) {
            }
            // The tree ends every value at a NUL byte: such text is left to the reading of whole parts.
            if (std::memchr(buf.data() + before, '\0', buf.size() - before) != nullptr) throw TStreamingRefused();
            return buf.size() > before;
        };

        // The text up to the end of the sheetData start tag.
        size_t gt = std::string::npos;
        for (;;) {
            size_t open = FindText(buf, "<sheetData", 0);
            if (FindText(buf, "<x:sheetData", 0) != std::string::npos) throw TStreamingRefused();
            if (open != std::string::npos && open + 10 < buf.size()) {
                const char c = buf[open + 10];
                if (c != '>' && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/') throw TStreamingRefused();
                gt = buf.find('>', open + 10);
                if (gt != std::string::npos) break;
            }
            if (buf.size() > kMaxHead || !readMore()) throw TStreamingRefused();
        }
        // An empty worksheet's sheetData closes itself: no rows.
        const bool noRows = buf[gt - 1] == '/';
        const std::string root = RootElementName(std::string_view(buf).substr(0, gt + 1));
        if (root.empty()) throw TStreamingRefused();
        std::string headText = buf.substr(0, gt + 1) + (noRows ? "</" : "</sheetData></") + root + ">";
        pugi::xml_document headDoc;
        if (!headDoc.load_buffer_inplace(headText.data(), headText.size(),
                                         pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8))
            throw TStreamingRefused();
        const pugi::xml_node head = FirstElement(headDoc);
        ReadWorksheetHead(TRoots{head, pugi::xml_node()}, sheet, ws);

        // The rows, window by window; a row cut by the window's end is scanned again with more text.
        size_t rowsStart = gt + 1;
        size_t tailStart = noRows ? gt + 1 : std::string::npos;
        uint32_t rowCounter = 0;
        TXlsxScannedRow row;
        std::string rowText;
        while (tailStart == std::string::npos) {
            TXlsxRowScanner scanner(std::string_view(buf).substr(rowsStart), "</sheetData>");
            for (;;) {
                const TXlsxRowScanner::TResult result = scanner.Next(row);
                if (result == TXlsxRowScanner::srRow) {
                    if (!ApplyScannedRow(row, ws, rowCounter, rowText)) throw TStreamingRefused();
                    continue;
                }
                if (result == TXlsxRowScanner::srClosed) {
                    tailStart = rowsStart + scanner.RestStart() + 12;
                } else {
                    rowsStart += scanner.RestStart();
                    buf.erase(0, rowsStart);
                    rowsStart = 0;
                    if (!readMore()) throw TStreamingRefused();  // no end of the rows, or text not well-formed
                }
                break;
            }
        }

        // The text after the rows, in a document of its own.
        buf.erase(0, tailStart);
        while (readMore()) {
        }
        std::string tailText = "<" + root + ">" + buf;
        buf.clear();
        buf.shrink_to_fit();
        pugi::xml_document tailDoc;
        if (!tailDoc.load_buffer_inplace(tailText.data(), tailText.size(),
                                         pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8))
            throw TStreamingRefused();
        const TRoots roots{head, FirstElement(tailDoc)};
        // An element read before the rows that the whole list of children would have taken from
        // after them (the schema does not allow it there) is left to the reading of whole parts.
        for (std::string_view name : kHeadElements)
            if (roots.Child(name) != TRoots{head, pugi::xml_node()}.Child(name)) throw TStreamingRefused();
        ReadWorksheetTail(roots, sheet, ws);
        ReadComments(sheet, ws);
        if (FFinishSheet) FFinishSheet(ws);
    }

    // The rows through the row scanner; rows it leaves to the tree are parsed one by one, and from
    // text it finds malformed on, the rest goes through the slices.
    void ReadSheetDataScanned(std::string_view rows, TsWorksheet& ws) {
        uint32_t rowCounter = 0;
        // The tree ends every value at a NUL byte; such text is left to it.
        if (!gXlsxRowScannerEnabled || rows.find('\0') != std::string_view::npos) {
            ReadSheetDataSlices(rows, ws, rowCounter);
            return;
        }
        try {
            ReadScannedRows(rows, ws, rowCounter);
        } catch (const std::exception&) {
            // A value the reader refuses. When the text of the rows is not well-formed XML, that
            // is the error to report (as a reader of the whole document would).
            std::string text;
            text.reserve(rows.size() + 7);
            text.append("<d>").append(rows).append("</d>");
            pugi::xml_document doc;
            if (!doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                         pugi::encoding_utf8))
                throw TSliceFailed();
            throw;
        }
    }

    void ReadScannedRows(std::string_view rows, TsWorksheet& ws, uint32_t& rowCounter) {
        TXlsxRowScanner scanner(rows);
        TXlsxScannedRow row;
        std::string buffer;
        for (;;) {
            TXlsxRowScanner::TResult result = scanner.Next(row);
            if (result == TXlsxRowScanner::srEnd) return;
            if (result == TXlsxRowScanner::srMalformed) {
                ReadSheetDataSlices(rows.substr(scanner.RestStart()), ws, rowCounter);
                return;
            }
            if (!ApplyScannedRow(row, ws, rowCounter, buffer)) throw TSliceFailed();
        }
    }

    // Stores a scanned row, or parses its text as XML when the scanner left it to the tree (false
    // when that text does not parse on its own).
    bool ApplyScannedRow(const TXlsxScannedRow& row, TsWorksheet& ws, uint32_t& rowCounter, std::string& buffer) {
        if (row.NeedsTree) {
            buffer.assign("<d>");
            buffer.append(row.Text);
            buffer.append("</d>");
            pugi::xml_document doc;
            if (!doc.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                         pugi::encoding_utf8))
                return false;
            ReadSheetData(doc.first_child(), ws, rowCounter);
            return true;
        }
        ApplyRowRecord(row.R, row.Ht, row.S, row.CustomHeight, row.CustomFormat, row.Hidden, rowCounter, ws);
        uint32_t colCounter = 0;
        for (const TXlsxScannedCell& cell : row.Cells)
            ApplyCell(cell.Ref, cell.Style, cell.Type, cell.Value, rowCounter, colCounter, ws);
        ++rowCounter;
        return true;
    }

    void ReadSheetDataSlices(std::string_view rows, TsWorksheet& ws, uint32_t& rowCounter) {
        constexpr size_t kSlice = 1 << 20;
        std::string buffer;
        size_t pos = 0;
        while (pos < rows.size()) {
            size_t cut = rows.size();
            if (rows.size() - pos > kSlice) {
                // The first row end ("</row>" or "</x:row>") after the slice's size.
                for (size_t at = rows.find("row>", pos + kSlice); at != std::string_view::npos;
                     at = rows.find("row>", at + 4)) {
                    if ((at >= 2 && rows.substr(at - 2, 2) == "</") || (at >= 4 && rows.substr(at - 4, 4) == "</x:")) {
                        cut = at + 4;
                        break;
                    }
                }
            }
            buffer.assign("<d>");
            buffer.append(rows.substr(pos, cut - pos));
            buffer.append("</d>");
            pugi::xml_document doc;
            if (!doc.load_buffer_inplace(buffer.data(), buffer.size(),
                                         pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8))
                throw TSliceFailed();
            ReadSheetData(doc.first_child(), ws, rowCounter);
            pos = cut;
        }
    }

    void ReadCols(const pugi::xml_node& cols, TsWorksheet& ws, uint32_t lastCol) {
        const double defaultWidth = ws.ReadDefaultColWidth(suChars);
        for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !IsNamed(c, "col")) continue;
            int64_t first = ParseIntOrFail(Attr(c, "min"));
            int64_t last = ParseIntOrFail(Attr(c, "max"));
            TCol record;
            bool used = false;
            double width = 0;
            std::string_view widthText = Attr(c, "width");
            if (!widthText.empty()) {
                width = ParseFloatOrFail(widthText);
                if (std::fabs(width - defaultWidth) > 0.001) {
                    record.SizeType = cwtCustom;
                    record.Width = static_cast<float>(FWorkbook.ConvertUnits(width, suChars, FWorkbook.Units));
                    used = true;
                }
            }
            std::string_view style = Attr(c, "style");
            if (!style.empty()) {
                int fmt = FormatIndexOfStyle(style);
                if (fmt > 0) {
                    record.FormatIndex = fmt;
                    used = true;
                }
            }
            if (IsTrue(Attr(c, "hidden"))) {
                record.RowColOptions |= croHidden;
                used = true;
            }
            if (!used) continue;
            first = std::max<int64_t>(first, 1);
            last = std::min<int64_t>({last, static_cast<int64_t>(kMaxCols), static_cast<int64_t>(lastCol) + 1});
            for (int64_t col = first; col <= last; ++col) {
                record.Col = static_cast<uint32_t>(col - 1);
                ws.WriteColInfo(record.Col, record);
            }
        }
    }

    void ReadSheetData(const pugi::xml_node& data, TsWorksheet& ws, uint32_t& rowCounter) {
        std::string scratch;
        for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element || !IsNamed(row, "row")) continue;
            ReadRowRecord(row, rowCounter, ws);
            uint32_t colCounter = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !IsNamed(c, "c")) continue;
                ReadCell(c, rowCounter, colCounter, ws, scratch);
            }
            ++rowCounter;
        }
    }

    void ReadRowRecord(const pugi::xml_node& row, uint32_t rowCounter, TsWorksheet& ws) {
        ApplyRowRecord(Attr(row, "r"), Attr(row, "ht"), Attr(row, "s"), Attr(row, "customHeight"),
                       Attr(row, "customFormat"), Attr(row, "hidden"), rowCounter, ws);
    }

    void ApplyRowRecord(std::string_view rText, std::string_view ht, std::string_view s, std::string_view customHeight,
                        std::string_view customFormat, std::string_view hidden, uint32_t rowCounter, TsWorksheet& ws) {
        uint32_t index = rowCounter;
        if (!rText.empty()) {
            int64_t r = ParseIntOrFail(rText);
            if (r >= 1 && r <= kMaxRows) index = static_cast<uint32_t>(r - 1);
        }
        TRow record;
        bool used = false;
        if (!ht.empty()) {
            double height = ParseFloatOrFail(ht);
            record.Height = static_cast<float>(FWorkbook.ConvertUnits(height, suPoints, FWorkbook.Units));
            record.SizeType = IsTrue(customHeight) ? rhtCustom : rhtAuto;
            used = true;
        }
        if (IsTrue(customFormat) && !s.empty()) {
            int fmt = FormatIndexOfStyle(s);
            if (fmt > 0) {
                record.FormatIndex = fmt;
                used = true;
            }
        }
        if (IsTrue(hidden)) {
            record.RowColOptions |= croHidden;
            used = true;
        }
        if (used) {
            record.Row = index;
            ws.WriteRowInfo(index, record);
        }
    }

    void ReadCell(const pugi::xml_node& c, uint32_t rowCounter, uint32_t& colCounter, TsWorksheet& ws,
                  std::string& scratch) {
        // One pass over the attributes instead of a search per name.
        std::string_view ref, s, type;
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
            const char* n = a.name();
            if (n[0] == '\0' || n[1] != '\0') continue;
            if (n[0] == 'r') ref = a.value();
            else if (n[0] == 's') s = a.value();
            else if (n[0] == 't') type = a.value();
        }
        std::string_view value;
        for (pugi::xml_node ch = c.first_child(); ch; ch = ch.next_sibling()) {
            if (ch.type() != pugi::node_element) continue;
            if (IsNamed(ch, "v")) {
                value = NodeText(ch, scratch);
            } else if (IsNamed(ch, "is")) {
                // The string held in the cell itself is appended to what was collected so far.
                if (value.data() != scratch.data()) scratch.assign(value);
                else scratch.resize(value.size());
                for (pugi::xml_node t = ch.first_child(); t; t = t.next_sibling()) {
                    if (t.type() != pugi::node_element) continue;
                    if (IsNamed(t, "t")) {
                        AppendNodeText(t, scratch);
                    } else if (IsNamed(t, "r") && type == "inlineStr") {
                        for (pugi::xml_node rt = t.first_child(); rt; rt = rt.next_sibling())
                            if (rt.type() == pugi::node_element && IsNamed(rt, "t")) AppendNodeText(rt, scratch);
                    }
                }
                value = scratch;
            }
        }
        ApplyCell(ref, s, type, value, rowCounter, colCounter, ws);
    }

    // Stores one cell: its position (the reference, else the counters), format and value.
    void ApplyCell(std::string_view ref, std::string_view s, std::string_view type, std::string_view value,
                   uint32_t rowCounter, uint32_t& colCounter, TsWorksheet& ws) {
        uint32_t row = rowCounter, col = colCounter;
        if (!ref.empty()) {
            uint32_t r, k;
            if (ParseCellString(ref, r, k) && r < kMaxRows && k < kMaxCols) {
                row = r;
                col = k;
            }
        }
        colCounter = col + 1;
        TCell* cell = ws.AddCell(row, col);
        if (!s.empty()) ws.WriteCellFormatIndex(cell, FormatIndexOfStyle(s));

        if (type.empty() && value.empty()) {
            ws.WriteBlank(cell, true);
        } else if (type.empty() || IsKind(type, 'n')) {
            double number = 0;
            if (!TryParseNumber(value, number)) {
                FWorkbook.AddErrorMsg("Error reading cell " + GetCellString(row, col) + ": Failure to convert \"" +
                                      std::string(value) + "\" to number.");
                return;
            }
            const TsCellFormat* fmt = FWorkbook.GetPointerToCellFormat(cell->FormatIndex);
            const TsNumFormatParams* params =
                fmt->IsUsed(uffNumberFormat) ? FWorkbook.GetNumberFormat(fmt->NumberFormatIndex) : nullptr;
            if (params != nullptr && IsDateTimeFormat(params)) {
                ws.WriteDateTime(cell, IsTimeIntervalFormat(params) ? number : ConvertExcelDateTimeToDateTime(number, FDateMode));
            } else if (params != nullptr && IsTextFormat(params)) {
                ws.WriteText(cell, NumberTextInTextFormat(value, number, FWorkbook.FormatSettings));
            } else {
                ws.WriteNumber(cell, number);
            }
        } else if (IsKind(type, 's')) {
            int64_t index = 0;
            if (!ParsePlainDigits(value, index) && !TryParseInt(value, index)) {
                FWorkbook.AddErrorMsg("Error readind cell " + GetCellString(row, col) +
                                      ": Failure to extract SST index from value \"" + std::string(value) + "\"");
                return;
            }
            if (index < 0 || index >= static_cast<int64_t>(FSharedStrings.size())) ListIndexError(index);
            auto runs = FSharedRuns.find(static_cast<size_t>(index));
            if (runs != FSharedRuns.end())
                ws.WriteText(cell, FSharedStrings[static_cast<size_t>(index)], runs->second);
            else
                ws.WriteText(cell, FSharedStrings[static_cast<size_t>(index)]);
        } else if (type == "str" || type == "inlineStr") {
            ws.WriteText(cell, value);
        } else if (IsKind(type, 'b')) {
            ws.WriteBoolValue(cell, value == "1");
        } else if (IsKind(type, 'e')) {
            TsErrorValue err;
            if (value.empty()) {
                ws.WriteBlank(cell, true);
            } else if (ErrorValueFromText(value, err)) {
                ws.WriteErrorValue(cell, err);
            } else {
                throw EWorkbookReadError("Unknown error type.");
            }
        } else {
            throw EWorkbookReadError("Unknown data type.");
        }
    }

    void ReadHyperlinks(const pugi::xml_node& links, const TSheetData& sheet, TsWorksheet& ws) {
        std::vector<THyperlinkListData> list;
        for (pugi::xml_node h = links.first_child(); h; h = h.next_sibling()) {
            if (h.type() != pugi::node_element || !IsNamed(h, "hyperlink")) continue;
            THyperlinkListData item;
            item.Ref = Attr(h, "ref");
            std::string target;
            if (const TXlsxRelationship* rel = FindRelationship(sheet.Relationships, Attr(h, "r:id"))) target = rel->Target;
            std::string location(Attr(h, "location"));
            if (target.empty())
                item.Target = "#" + location;
            else if (!location.empty())
                item.Target = target + "#" + location;
            else
                item.Target = target;
            item.ToolTip = Attr(h, "tooltip");
            list.push_back(std::move(item));
        }
        for (const THyperlinkListData& item : list) {
            uint32_t r1, c1, r2, c2;
            if (!ParseCellRangeString(item.Ref, r1, c1, r2, c2)) continue;
            if (r1 > r2) std::swap(r1, r2);
            if (c1 > c2) std::swap(c1, c2);
            r2 = std::min(r2, kMaxRows - 1);
            c2 = std::min(c2, kMaxCols - 1);
            if (r1 > r2 || c1 > c2) continue;
            uint64_t area = (uint64_t(r2) - r1 + 1) * (uint64_t(c2) - c1 + 1);
            if (area > kMaxHyperlinkCells) {
                // A link over a huge range: give it to the cells that exist there, without creating
                // millions of cells.
                std::vector<TCell*> existing;
                for (TCell* cell = ws.Cells().LowerBound(r1, c1); cell != nullptr && cell->Row <= r2;
                     cell = ws.Cells().LowerBound(cell->Row, cell->Col + 1)) {
                    if (cell->Col >= c1 && cell->Col <= c2) existing.push_back(cell);
                    if (cell->Col == UINT32_MAX) break;
                }
                for (TCell* cell : existing) ws.WriteHyperlink(cell, item.Target, item.ToolTip);
                continue;
            }
            for (uint32_t r = r1; r <= r2; ++r)
                for (uint32_t c = c1; c <= c2; ++c) ws.WriteHyperlink(ws.GetCell(r, c), item.Target, item.ToolTip);
        }
    }

    void ReadComments(const TSheetData& sheet, TsWorksheet& ws) {
        for (const TXlsxRelationship& rel : sheet.Relationships) {
            if (rel.Type.size() < 9 || rel.Type.compare(rel.Type.size() - 9, 9, "/comments") != 0) continue;
            std::string part;
            if (!Extract(ResolvePartName("xl/worksheets/", rel.Target), part)) continue;
            pugi::xml_document doc;
            Parse(doc, part);
            pugi::xml_node root = FirstElement(doc);
            pugi::xml_node list = Child(root, "commentList");
            for (pugi::xml_node cm = list.first_child(); cm; cm = cm.next_sibling()) {
                if (cm.type() != pugi::node_element || !IsNamed(cm, "comment")) continue;
                uint32_t r, c;
                if (!ParseCellString(Attr(cm, "ref"), r, c) || r >= kMaxRows || c >= kMaxCols) continue;
                std::string text;
                if (pugi::xml_node body = Child(cm, "text")) {
                    for (pugi::xml_node part2 = body.first_child(); part2; part2 = part2.next_sibling()) {
                        if (part2.type() != pugi::node_element) continue;
                        if (IsNamed(part2, "t")) AppendNodeText(part2, text);
                        if (IsNamed(part2, "r"))
                            if (pugi::xml_node t = Child(part2, "t")) AppendNodeText(t, text);
                    }
                }
                ws.WriteComment(ws.GetCell(r, c), text);
            }
        }
    }

    TsWorkbook& FWorkbook;
    std::string_view FData;
    std::vector<std::string>& FNumFormats;
    std::function<void(TsWorksheet&)> FFinishSheet;
    bool FStreaming = false;
    std::map<int64_t, std::string> FCustomNumFormats;
    TDateMode FDateMode = dm1900;
    std::vector<TSheetData> FSheets;
    TXlsxRelationshipList FWorkbookRels;
    std::vector<TsCellFormat> FXfs;
    std::vector<int> FXfIndexes;
    std::vector<std::string_view> FSharedStrings;  // texts kept in FSharedText
    TTextPool FSharedText;
    std::map<size_t, TsRichTextParams> FSharedRuns;
    std::vector<std::string> FDrawingParts;
};

}  // namespace

TsSpreadOOXMLReader::TsSpreadOOXMLReader(TsWorkbook& workbook) : TsCustomSpreadReader(workbook) {
    FLimitations.MaxRowCount = kMaxRows;
    FLimitations.MaxColCount = kMaxCols;
    FLimitations.MaxSheetNameLength = 31;
    FLimitations.MaxCharsInTextCell = 32767;
}

TsSpreadOOXMLReader::~TsSpreadOOXMLReader() = default;

bool TsSpreadOOXMLReader::CheckFileFormat(std::string_view data) { return StartsWithZipHeader(data); }

bool TsSpreadOOXMLReader::NeedsPassword(std::string_view data) {
    return data.size() >= 4 && data.substr(0, 4) == BIFF58_HEADER.substr(0, 4);
}

void TsSpreadOOXMLReader::AddBuiltinNumFormats() {
    AddBuiltinBiffFormats(FNumFormatList, FWorkbook.FormatSettings, kLastBuiltinNumFormat);
}

void TsSpreadOOXMLReader::ReadFromStream(std::string_view data, const std::string& password, TsStreamParams) {
    CheckPassword(data, password);
    const auto finishSheet = [this](TsWorksheet& sheet) {
        FixCols(sheet);
        FixRows(sheet);
    };
    AddBuiltinNumFormats();
    if (gXlsxRowScannerEnabled) {
        // Worksheets are read while their parts are inflated. A worksheet that reading is not sure
        // of, and any failure, makes the package be read again with every part extracted whole: the
        // result is then exactly that reading's, errors included.
        try {
            TPackageReader reader(FWorkbook, data, FNumFormatList, finishSheet, true);
            reader.Read();
            return;
        } catch (...) {
        }
        ++gXlsxWholePartReadings;
        FWorkbook.Clear();
        AddBuiltinNumFormats();
    }
    TPackageReader reader(FWorkbook, data, FNumFormatList, finishSheet, false);
    reader.Read();
}

void SetXlsxRowScannerEnabled(bool enabled) { gXlsxRowScannerEnabled = enabled; }

int XlsxWholePartReadings() { return gXlsxWholePartReadings; }
