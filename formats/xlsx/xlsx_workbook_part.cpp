#include "formats/xlsx/xlsx_workbook_part.h"

#include <climits>
#include <cstdint>

#include <pugixml.hpp>

#include "formats/xlsx/xlsx_package.h"
#include "base/errors.h"

void TXlsxWorkbookPart::Read(TXlsxPackage& package, std::string_view partName) {
    if (!package.Extract(partName)) throw EWorkbookReadError("Defective internal structure of xlsx file.");
    pugi::xml_document doc;
    const pugi::xml_node root = package.Parse(doc);
    if (pugi::xml_node pr = ChildNamed(root, "workbookPr"))
        if (IsTrue(Attr(pr, "date1904"))) DateMode = dm1904;
    for (pugi::xml_node s = ChildNamed(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || !IsNamed(s, "sheet")) continue;
        TXlsxSheetEntry sheet;
        sheet.Name = Attr(s, "name");
        sheet.RelId = RelIdAttr(s);
        sheet.Hidden = Attr(s, "state") == "hidden";
        Sheets.push_back(std::move(sheet));
    }
    if (pugi::xml_node view = ChildNamed(ChildNamed(root, "bookViews"), "workbookView")) {
        int64_t tab = 0;
        if (TryParseInt(Attr(view, "activeTab"), tab) && tab >= 0 && tab < INT_MAX) ActiveTab = static_cast<int>(tab);
    }
}
