#pragma once
// The package side of the XLSX reader: extracting parts, the relationship parts that lead from one
// part to another, and the small XML and number helpers every part reader shares.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "formats/xlsx/xlsx_xml_pull.h"
#include "base/errors.h"

class TZipEntryReader;

// A part read by the pull parser from one of two sources: the part inflated whole (with
// libdeflate, into one buffer of its declared size) and read where it lies, or the part inflated
// as the parser asks for more (only a window of it is ever held, so reading its start costs
// little however large the part is).
struct TXlsxPartParser {
    std::string Text;  // the whole part; for a streamed part, bytes read ahead of the parser
    std::unique_ptr<TZipEntryReader> Stream;
    std::unique_ptr<TXmlPullParser> Xml;
    TXlsxPartParser();
    ~TXlsxPartParser();
    TXlsxPartParser(const TXlsxPartParser&) = delete;  // the streamed parser reads from this object
    TXlsxPartParser& operator=(const TXlsxPartParser&) = delete;
};

struct TXlsxRelationship {
    std::string Id;
    std::string Type;    // as written, transitional or Strict
    std::string Target;  // resolved to a part name, unless External
    bool External = false;
};

// The relationships of one part, in document order, with lookups by Id and by kind.
class TXlsxRelationshipList {
public:
    void Add(TXlsxRelationship rel);
    bool Empty() const { return FItems.empty(); }
    const std::vector<TXlsxRelationship>& Items() const { return FItems; }
    // The first relationship with that Id (compared exactly), or nullptr.
    const TXlsxRelationship* Find(std::string_view id) const;
    // The first relationship of that kind (see RelationshipKind), or nullptr.
    const TXlsxRelationship* FindKind(std::string_view kind) const;

private:
    std::vector<TXlsxRelationship> FItems;
    std::unordered_map<std::string, size_t> FById;
};

// The kind of a relationship type: its last path segment ("worksheet", "officeDocument"), for
// the transitional (schemas.openxmlformats.org) and the Strict (purl.oclc.org) namespaces alike.
std::string_view RelationshipKind(std::string_view type);

// "xl/worksheets/" + "../comments1.xml" -> "xl/comments1.xml"; a target starting with "/" is
// taken from the package root. Backslashes count as slashes.
std::string ResolvePartName(std::string_view baseDir, std::string_view target);
// The folder of a part name, with its trailing "/" ("xl/workbook.xml" -> "xl/").
std::string_view PartFolder(std::string_view partName);
// The relationship part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string RelationshipPartOf(std::string_view partName);

class TXlsxPackage {
public:
    // mapped: data is a read-only file mapping (TsReadRequest::MappedBytes), whose pages a streamed
    // part gives back as it reads past them.
    explicit TXlsxPackage(std::string_view data, bool mapped = false) : FData(data), FMapped(mapped) {}

    // Extracts a part into a buffer reused for every part; false when the package has no such
    // part. The text stays valid until the next extraction.
    bool Extract(std::string_view partName);
    std::string& Text() { return FPart; }
    // Parses the extracted part into doc (in place, no copy); malformed XML raises
    // EWorkbookReadError. Returns the root element.
    pugi::xml_node Parse(pugi::xml_document& doc);
    // Extracts and parses a part in one step; an empty node when the part is missing.
    pugi::xml_node Load(std::string_view partName, pugi::xml_document& doc);
    // A pull parser over the part (UTF-16 converted to UTF-8); false when the part is missing. A
    // part declaring more than a few tens of megabytes is streamed (OpenStreamed), else inflated whole.
    bool Open(std::string_view partName, TXlsxPartParser& part);
    // A pull parser over the part inflated as it is read (a part in UTF-16 is read whole as by
    // Open); false when the part is missing. The package's bytes must outlive the parser.
    bool OpenStreamed(std::string_view partName, TXlsxPartParser& part);
    bool Has(std::string_view partName) const;

    // Reads the relationship part of partName into list (partName's folder resolves the targets).
    void ReadRelationships(std::string_view partName, TXlsxRelationshipList& list);

    std::string_view Data() const { return FData; }

private:
    std::string_view FData;
    bool FMapped = false;
    std::string FPart;
};

// Runs read, the reading of one part: an XML fault found there that names no part is raised
// again naming partName, so that the message says where it is.
template <class Read>
void ReadXlsxPart(const std::string& partName, Read&& read) {
    try {
        read();
    } catch (const EXmlError& e) {
        if (!e.Part.empty()) throw;
        throw EXmlError(e.What, e.Offset, partName);
    }
}

// Element names are compared by their local part: "x:row" and "row" are the same element.
inline bool IsNamed(const pugi::xml_node& node, std::string_view name) { return XmlLocalName(node.name()) == name; }
// The first child element with that local name.
pugi::xml_node ChildNamed(const pugi::xml_node& node, std::string_view name);
std::string_view Attr(const pugi::xml_node& node, const char* name);
// The relationship id of an element: its "r:id" attribute, or "id" under another prefix.
std::string_view RelIdAttr(const pugi::xml_node& node);

bool IsTrue(std::string_view s);   // "1" or "true" (any case)
bool IsFalse(std::string_view s);  // "0" or "false" (any case)
bool TryParseInt(std::string_view s, int64_t& value);
// An index attribute: the usual one to nine plain digits are read on the spot, anything else as
// TryParseInt reads it.
inline bool TryParseIndex(std::string_view s, int64_t& value) {
    if (!s.empty() && s.size() <= 9) {
        int64_t v = 0;
        bool plain = true;
        for (char c : s) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            v = v * 10 + (c - '0');
        }
        if (plain) {
            value = v;
            return true;
        }
    }
    return TryParseInt(s, value);
}
// Numbers with "." as decimal separator and an optional exponent; blanks around are ignored.
bool TryParseNumber(std::string_view s, double& value);
// Integer and number attributes whose failure ends the read.
int64_t ParseIntOrFail(std::string_view s);
double ParseFloatOrFail(std::string_view s);
