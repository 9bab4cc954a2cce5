// A contact table saved as HTML and as Excel 2003 XML, by LibreOffice and by a script, converts into
// the very cards its XLSX gives (the previews are compared by sheet_fixtures_test). A CRM's HTML
// export named .xls converts as the table it is.
#include <gtest/gtest.h>

#include <string>

#include "contacts/mapping.h"
#include "contacts/proposal.h"
#include "core/convert.h"
#include "tests/core/test_util.h"
#include "tests/scratch_dir.h"

namespace {

std::string Sheet(const std::string& name) { return std::string(TESSARO_FIXTURES) + "/sheets/" + name; }

std::string CardsOf(const ScratchDir& dir, const std::string& input) {
    const std::string output = dir.File("cards.vcf");
    // The automatic mapping, as the converter and the window propose it.
    ConvertFileWithMapRule(input, output, TConvertOptions(), [](const TStringArray& headers) {
        const TMappingProposal proposal = ProposeMapping(headers);
        return proposal.UsePro ? BuildProMapItems(headers, proposal.ProRows) : BuildSimpleMapItems(proposal.Simple);
    });
    return ReadAll(output);
}

TEST(MarkupCards, HtmlAndExcelXmlGiveTheCardsOfTheirXlsx) {
    ScratchDir dir;
    const std::string expected = CardsOf(dir, Sheet("libreoffice_markup_contacts.xlsx"));
    ASSERT_NE(expected.find("FN:Иван Петров"), std::string::npos);
    for (const char* name : {"libreoffice_markup_contacts.html", "libreoffice_markup_contacts.xml",
                             "libreoffice_markup_two_sheets.html", "script_markup_contacts.html", "script_markup_contacts.xml"})
        EXPECT_EQ(CardsOf(dir, Sheet(name)), expected) << name;
}

TEST(MarkupCards, HtmlExportNamedXlsConverts) {
    ScratchDir dir;
    const std::string cards = CardsOf(dir, Sheet("bitrix_contacts.xls"));
    for (const char* line : {"N:Кузнецов;Сергей;Иванович;г-н;", "BDAY:1979-07-05", "EMAIL;TYPE=WORK:kuznetsov@example.ru",
                             "ORG:ООО \"Вектор\"", "N:Смирнова;Ольга;;г-жа;"})
        EXPECT_NE(cards.find(line), std::string::npos) << line << "\n" << cards;
}

}  // namespace
