#include "formats/html/register_html.h"

#include "formats/html/html_reader.h"
#include "workbook/spread_registry.h"

void RegisterHtmlFormats() {
    RegisterSpreadFormat(sfidHTML, SpreadReaderClass<TsSpreadHTMLReader>(), "HTML", "HTML", {".html", ".htm"});
}
