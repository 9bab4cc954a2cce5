#include "formats/xlsx/xlsx_package.h"
#include "base/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <new>
#include <system_error>

#include "formats/xlsx/zip_reader.h"
#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/errors.h"

namespace {

// The window of a streamed part: a preview's first rows mostly fit in the first one.
constexpr size_t kStreamWindow = 64 * 1024;
// Parts up to this size are inflated whole (libdeflate, about twice as fast as inflating piece by
// piece); larger ones are streamed, so a worksheet of a million rows is never held as text.
constexpr uint64_t kHoldWhole = 32 << 20;

}  // namespace

TXlsxPartParser::TXlsxPartParser() = default;
TXlsxPartParser::~TXlsxPartParser() = default;

void TXlsxRelationshipList::Add(TXlsxRelationship rel) {
    FById.emplace(rel.Id, FItems.size());  // the first of an Id stays
    FItems.push_back(std::move(rel));
}

const TXlsxRelationship* TXlsxRelationshipList::Find(std::string_view id) const {
    auto it = FById.find(std::string(id));
    return it == FById.end() ? nullptr : &FItems[it->second];
}

const TXlsxRelationship* TXlsxRelationshipList::FindKind(std::string_view kind) const {
    for (const TXlsxRelationship& r : FItems)
        if (RelationshipKind(r.Type) == kind) return &r;
    return nullptr;
}

std::string_view RelationshipKind(std::string_view type) {
    static constexpr std::string_view kBases[] = {
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
        "http://purl.oclc.org/ooxml/officeDocument/relationships/"};
    for (std::string_view base : kBases)
        if (type.substr(0, base.size()) == base) return type.substr(base.size());
    return {};
}

std::string ResolvePartName(std::string_view baseDir, std::string_view target) {
    std::string path;
    if (!target.empty() && (target[0] == '/' || target[0] == '\\')) {
        path.assign(target.substr(1));
    } else {
        path.assign(baseDir);
        path.append(target);
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    std::vector<std::string_view> parts;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string result;
    for (std::string_view p : parts) {
        if (!result.empty()) result += '/';
        result += p;
    }
    return result;
}

std::string_view PartFolder(std::string_view partName) {
    const size_t slash = partName.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : partName.substr(0, slash + 1);
}

std::string RelationshipPartOf(std::string_view partName) {
    const std::string_view folder = PartFolder(partName);
    std::string result(folder);
    result += "_rels/";
    result += partName.substr(folder.size());
    result += ".rels";
    return result;
}

namespace {

// A part that starts with a UTF-16 byte order mark, as UTF-8: a surrogate without its pair gives
// U+FFFD, and so does a code unit cut by the end of the part.
std::string Utf16ToUtf8(std::string_view raw, bool little) {
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
        return little ? (a | (b << 8)) : ((a << 8) | b);
    };
    std::string out;
    out.reserve(raw.size() / 2 + raw.size() / 4);
    size_t i = 2;  // past the mark
    for (; i + 2 <= raw.size(); i += 2) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 4 > raw.size()) break;
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
    if (i < raw.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

bool TXlsxPackage::Extract(std::string_view partName) {
    FPart.clear();
    return UnzipToStream(FData, partName, FPart);
}

pugi::xml_node TXlsxPackage::Parse(pugi::xml_document& doc) {
    const pugi::xml_parse_result result = doc.load_buffer_inplace(
        FPart.data(), FPart.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();  // no fault of the file
    if (!result)
        throw EXmlError(result.description(), static_cast<size_t>(result.offset));
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) return n;
    return {};
}

pugi::xml_node TXlsxPackage::Load(std::string_view partName, pugi::xml_document& doc) {
    if (!Extract(partName)) return {};
    return Parse(doc);
}

bool TXlsxPackage::Open(std::string_view partName, TXlsxPartParser& part) {
    {
        const TZipEntryReader entry(FData, partName);
        if (!entry.Found()) return false;
        if (entry.DeclaredSize() > kHoldWhole) return OpenStreamed(partName, part);
    }
    part.Xml.reset();
    part.Text.clear();
    if (!UnzipToStream(FData, partName, part.Text)) return false;
    const std::string_view head = std::string_view(part.Text).substr(0, 2);
    if (head == "\xFF\xFE" || head == "\xFE\xFF") part.Text = Utf16ToUtf8(part.Text, head[0] == '\xFF');
    part.Xml = std::make_unique<TXmlPullParser>(TXmlPullParser::OfText(part.Text));
    return true;
}

bool TXlsxPackage::OpenStreamed(std::string_view partName, TXlsxPartParser& part) {
    part.Xml.reset();
    part.Text.clear();
    part.Stream = std::make_unique<TZipEntryReader>(FData, partName);
    if (!part.Stream->Found()) {
        part.Stream.reset();
        return false;
    }
    part.Stream->SetArchiveMapped(FMapped);
    // The first bytes tell the encoding; a part in UTF-16 is converted whole.
    while (part.Text.size() < 2 && part.Stream->ReadMore(part.Text, 2 - part.Text.size())) {
    }
    const std::string_view head = std::string_view(part.Text).substr(0, 2);
    if (head == "\xFF\xFE" || head == "\xFE\xFF") {
        while (part.Stream->ReadMore(part.Text, 1 << 20)) {
        }
        part.Stream.reset();
        part.Text = Utf16ToUtf8(part.Text, head[0] == '\xFF');
        part.Xml = std::make_unique<TXmlPullParser>(TXmlPullParser::OfText(part.Text));
        return true;
    }
    // The bytes read ahead go first, then the rest as the parser asks.
    part.Xml = std::make_unique<TXmlPullParser>(
        [&part, held = size_t{0}](char* out, size_t size) mutable -> size_t {
            if (held < part.Text.size()) {
                const size_t n = std::min(size, part.Text.size() - held);
                std::memcpy(out, part.Text.data() + held, n);
                held += n;
                return n;
            }
            return part.Stream->Read(out, size);
        },
        kStreamWindow);
    part.Xml->SetSizeHint(part.Stream->DeclaredSize());
    return true;
}

bool TXlsxPackage::Has(std::string_view partName) const { return ZipHasEntry(FData, partName); }

void TXlsxPackage::ReadRelationships(std::string_view partName, TXlsxRelationshipList& list) {
    pugi::xml_document doc;
    const pugi::xml_node root = Load(RelationshipPartOf(partName), doc);
    const std::string_view folder = PartFolder(partName);
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || !IsNamed(n, "Relationship")) continue;
        const std::string_view id = Attr(n, "Id"), target = Attr(n, "Target");
        if (id.empty() || target.empty()) continue;
        TXlsxRelationship rel;
        rel.Id = id;
        rel.Type = Attr(n, "Type");
        rel.External = Attr(n, "TargetMode") == "External";
        rel.Target = rel.External ? std::string(target) : ResolvePartName(folder, target);
        list.Add(std::move(rel));
    }
}

pugi::xml_node ChildNamed(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && IsNamed(c, name)) return c;
    return {};
}

std::string_view Attr(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    return a ? std::string_view(a.value()) : std::string_view();
}

std::string_view RelIdAttr(const pugi::xml_node& node) {
    if (const pugi::xml_attribute a = node.attribute("r:id")) return a.value();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view n = a.name();
        if (n.size() > 3 && n.substr(n.size() - 3) == ":id") return a.value();
    }
    return {};
}

bool IsTrue(std::string_view s) { return s == "1" || AsciiEqualsIgnoreCase(s, "true"); }
bool IsFalse(std::string_view s) { return s == "0" || AsciiEqualsIgnoreCase(s, "false"); }

bool TryParseInt(std::string_view s, int64_t& value) {
    s = TrimView(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

bool TryParseNumber(std::string_view s, double& value) {
    s = TrimView(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const size_t i = s.front() == '-' ? 1 : 0;
    if (i >= s.size() || !((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) return false;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(value);
}

int64_t ParseIntOrFail(std::string_view s) {
    int64_t v = 0;
    if (!TryParseInt(s, v)) throw EWorkbookReadError("\"" + std::string(s) + "\" is not a valid integer value.");
    return v;
}

double ParseFloatOrFail(std::string_view s) {
    double v = 0;
    if (!TryParseNumber(s, v)) throw EWorkbookReadError("\"" + std::string(s) + "\" is not a valid floating point value.");
    return v;
}
