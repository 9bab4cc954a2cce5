// The package-level parts: content types, the two relationship parts and the core properties.
#include "formats/xlsx/xlsx_write_parts.h"

#include <string>

#include "formats/xlsx/zip_writer.h"

namespace {

constexpr std::string_view kPackageRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kTypeMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

void Override(TXmlWriter& xml, std::string_view partName, std::string_view type) {
    xml.Start("Override").Attr("PartName", partName).Attr("ContentType", type).Empty();
}

void Relationship(TXmlWriter& xml, int64_t id, std::string_view target, std::string_view type) {
    xml.Start("Relationship").Attr("Id", "rId" + std::to_string(id)).Attr("Target", target).Attr("Type", type).Empty();
}

}  // namespace

void WriteContentTypesPart(TXmlWriter& xml, int sheetCount, bool sharedStrings) {
    const std::string main(kTypeMain);
    xml.Declaration();
    xml.Start("Types").Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types").End();
    xml.Start("Default").Attr("Extension", "rels").Attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml").Empty();
    xml.Start("Default").Attr("Extension", "xml").Attr("ContentType", "application/xml").Empty();
    Override(xml, "/xl/workbook.xml", main + "sheet.main+xml");
    for (int i = 1; i <= sheetCount; ++i)
        Override(xml, "/xl/worksheets/sheet" + std::to_string(i) + ".xml", main + "worksheet+xml");
    Override(xml, "/xl/styles.xml", main + "styles+xml");
    if (sharedStrings) Override(xml, "/xl/sharedStrings.xml", main + "sharedStrings+xml");
    Override(xml, "/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    xml.Close("Types");
}

void WritePackageRelationshipsPart(TXmlWriter& xml) {
    xml.Declaration();
    xml.Start("Relationships").Attr("xmlns", kPackageRelsNs).End();
    Relationship(xml, 1, "xl/workbook.xml", std::string(xlsx::kRelationshipsNs) + "/officeDocument");
    Relationship(xml, 2, "docProps/core.xml",
                 "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
    xml.Close("Relationships");
}

void WriteWorkbookRelationshipsPart(TXmlWriter& xml, int sheetCount, bool sharedStrings) {
    const std::string ns(xlsx::kRelationshipsNs);
    xml.Declaration();
    xml.Start("Relationships").Attr("xmlns", kPackageRelsNs).End();
    for (int i = 1; i <= sheetCount; ++i)
        Relationship(xml, i, "worksheets/sheet" + std::to_string(i) + ".xml", ns + "/worksheet");
    Relationship(xml, int64_t(sheetCount) + 1, "styles.xml", ns + "/styles");
    if (sharedStrings) Relationship(xml, int64_t(sheetCount) + 2, "sharedStrings.xml", ns + "/sharedStrings");
    xml.Close("Relationships");
}

void WriteCorePropertiesPart(TXmlWriter& xml) {
    xml.Declaration();
    xml.Start("cp:coreProperties")
        .Attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties")
        .Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/")
        .Attr("xmlns:dcterms", "http://purl.org/dc/terms/")
        .Attr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/")
        .Attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance")
        .Empty();
}

TXlsxFixedParts::TXlsxFixedParts(const TsWorkbook& workbook, const std::vector<std::string>& numFormats,
                                 int sheetCount, bool sharedStrings) {
    TXmlWriter contentTypes(ContentTypes), packageRels(PackageRels), workbookRels(WorkbookRels),
        workbookPart(Workbook), styles(Styles), core(Core);
    WriteContentTypesPart(contentTypes, sheetCount, sharedStrings);
    WritePackageRelationshipsPart(packageRels);
    WriteWorkbookRelationshipsPart(workbookRels, sheetCount, sharedStrings);
    WriteWorkbookPart(workbookPart, workbook);
    WriteStylesPart(styles, workbook, numFormats);
    WriteCorePropertiesPart(core);
}

void TXlsxFixedParts::AddLeadingTo(TZipper& zipper) const {
    zipper.Entries.AddFileEntry(ContentTypes, "[Content_Types].xml");
    zipper.Entries.AddFileEntry(PackageRels, "_rels/.rels");
    zipper.Entries.AddFileEntry(WorkbookRels, "xl/_rels/workbook.xml.rels");
    zipper.Entries.AddFileEntry(Workbook, "xl/workbook.xml");
    zipper.Entries.AddFileEntry(Styles, "xl/styles.xml");
}

void TXlsxFixedParts::AddCoreTo(TZipper& zipper) const { zipper.Entries.AddFileEntry(Core, "docProps/core.xml"); }
