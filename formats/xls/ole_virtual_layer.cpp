#include "formats/xls/ole_virtual_layer.h"

#include "base/ascii_case.h"
#include "base/charset.h"

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The name field: up to 32 UTF-16LE code units, ending at the first NUL.
std::string DecodeEntryName(const uint8_t* field) {
    std::string name;
    for (int i = 0; i < 32; ++i) {
        char32_t unit = Le16(field + 2 * i);
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < 32) {
            char32_t low = Le16(field + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(name, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(name, unit);
    }
    return name;
}

// Upper case of one character, as compound-file names are compared: simple (one-to-one) case
// mapping of ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width letters.
char32_t UpperNameChar(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(AsciiUpper(static_cast<char>(c)));
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1)) return c - 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) return c - 1;
    if (c == 0x3C2) return 0x3A3;
    if ((c >= 0x3B1 && c <= 0x3CB) || (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A)) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// The upper-case form of a UTF-8 name (bytes that are not UTF-8 stay as they are).
std::string UpperName(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(s[i++]);
            continue;
        }
        char32_t c = len == 1 ? b : (b & (0x7F >> len));
        for (size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        AppendUtf8(out, UpperNameChar(c));
        i += len;
    }
    return out;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

bool TVirtualLayer_OLE::Initialize() {
    directory_.clear();
    if (!engine_.Initialize()) return false;
    TFATStreamContext& dir = engine_.DirectoryStream();
    dir.Position = 0;
    uint8_t raw[128];
    while (engine_.ReadData(dir, raw, sizeof raw) == sizeof raw) {
        TWCBFStructuredStorageDirectoryEntry entry;
        entry.NameLength = Le16(raw + 64);
        if (entry.NameLength == 0) {
            // A free (deleted) entry: kept as an unused placeholder without links, so that the
            // SIDs of the live entries after it stay right and those entries can still be found.
            directory_.push_back(std::move(entry));
            continue;
        }
        entry.Name = DecodeEntryName(raw);
        entry.UpperName = UpperName(entry.Name);
        entry.ObjectType = raw[66];
        entry.LeftSibling = Le32(raw + 68);
        entry.RightSibling = Le32(raw + 72);
        entry.Child = Le32(raw + 76);
        entry.StartSector = Le32(raw + 116);
        entry.Size = Le32(raw + 120);
        directory_.push_back(std::move(entry));
    }
    while (!directory_.empty() && directory_.back().NameLength == 0) directory_.pop_back();
    return !directory_.empty();
}

// Searches the sibling tree below `sid` in pre-order (node, left subtree, right subtree) for an
// entry named `upperName`; unused entries (object type 0) match only with `anyType`. The tree's
// ordering is not relied on. Links outside the directory count as absent, and each entry is
// visited at most once, so a cyclic tree cannot loop.
uint32_t TVirtualLayer_OLE::FindInSiblingTree(uint32_t sid, const std::string& upperName, bool anyType) const {
    std::vector<bool> seen(directory_.size(), false);
    std::vector<uint32_t> pending{sid};
    while (!pending.empty()) {
        uint32_t cur = pending.back();
        pending.pop_back();
        if (cur >= directory_.size() || seen[cur]) continue;
        seen[cur] = true;
        const auto& e = directory_[cur];
        if ((anyType || e.ObjectType != 0) && e.UpperName == upperName) return cur;
        pending.push_back(e.RightSibling);
        pending.push_back(e.LeftSibling);
    }
    return kSectFree;
}

uint32_t TVirtualLayer_OLE::GetStreamSID(const std::string& path) const {
    if (directory_.size() < 2) return kSectFree;
    uint32_t sid = 0;
    for (const std::string& part : SplitPath(path)) {
        sid = FindInSiblingTree(directory_[sid].Child, UpperName(part));
        if (sid == kSectFree) return kSectFree;
    }
    return sid;
}

bool TVirtualLayer_OLE::FileExists(const std::string& path) const {
    size_t slash = path.rfind('/');
    std::string storage = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    std::string member = slash == std::string::npos ? path : path.substr(slash + 1);
    if (directory_.size() < 2 || member.empty()) return false;
    uint32_t storageSid = SplitPath(storage).empty() ? 0 : GetStreamSID(storage);
    if (storageSid >= directory_.size()) return false;

    // The storage's members are entries of any type.
    return FindInSiblingTree(directory_[storageSid].Child, UpperName(member), true) != kSectFree;
}

std::unique_ptr<TVirtualLayer_Stream> TVirtualLayer_OLE::CreateStream(const std::string& path) {
    uint32_t sid = GetStreamSID(path);
    if (sid == kSectFree || sid >= directory_.size()) return nullptr;
    const auto& e = directory_[sid];
    return std::make_unique<TVirtualLayer_Stream>(*this, engine_.OpenStream(e.StartSector, e.Size));
}

size_t TVirtualLayer_Stream::Read(void* buffer, size_t count) {
    return layer_.Engine().ReadData(context_, buffer, count);
}

bool TVirtualLayer_Stream::FileRanges(std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
    return layer_.Engine().FileRanges(context_, ranges);
}
