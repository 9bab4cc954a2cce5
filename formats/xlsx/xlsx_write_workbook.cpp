// xl/workbook.xml
#include "formats/xlsx/xlsx_write_parts.h"

#include "workbook/workbook.h"
#include "workbook/worksheet.h"

void WriteWorkbookPart(TXmlWriter& xml, const TsWorkbook& workbook) {
    xml.Declaration();
    xml.Start("workbook").Attr("xmlns", xlsx::kSpreadsheetNs).Attr("xmlns:r", xlsx::kRelationshipsNs).End();
    xml.Start("fileVersion").Attr("appName", "Tessaro Offline").Empty();
    xml.Start("workbookPr").Attr("defaultThemeVersion", 124226).Empty();
    xml.Start("bookViews").End();
    xml.Start("workbookView").Attr("xWindow", 480).Attr("yWindow", 90).Attr("windowWidth", 15195).Attr("windowHeight", 12525);
    const int active = workbook.GetActiveWorksheet() != nullptr ? workbook.GetWorksheetIndex(workbook.GetActiveWorksheet()) : -1;
    if (active >= 0) xml.Attr("activeTab", active);
    xml.Empty();
    xml.Close("bookViews");
    xml.Start("sheets").End();
    for (int i = 1; i <= workbook.GetWorksheetCount(); ++i) {
        const TsWorksheet* sheet = workbook.GetWorksheetByIndex(i - 1);
        xml.Start("sheet").Attr("name", sheet->Name()).Attr("sheetId", i).Attr("r:id", "rId" + std::to_string(i));
        if (sheet->IsHidden()) xml.Attr("state", "hidden");
        xml.Empty();
    }
    xml.Close("sheets");
    xml.Start("calcPr").Attr("calcId", 114210).Empty();
    xml.Close("workbook");
}
