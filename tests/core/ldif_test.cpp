#include <gtest/gtest.h>

#include <string>

#include "contacts/card.h"
#include "core/input_kind.h"
#include "core/ldif/ldif_cards.h"
#include "base/text.h"
#include "core/ldif/ldif_reader.h"
#include "core/vcard_out/vcard_version.h"
#include "test_util.h"

namespace {

// The entries of a text, one line each: name=text pairs, a base64 value as name::text, a URL as
// name:<text; then what was passed over.
std::string Entries(std::string_view text) {
    std::string out;
    TLdifCounts counts;
    ReadLdifRecords(
        text,
        [&](const TLdifRecord& record) {
            for (const TLdifValue& value : record)
                out += value.Name + (!value.Base64.empty() ? "::" : value.Url ? ":<" : "=") + value.Text + "|";
            out += "\n";
        },
        counts);
    if (counts.ChangeRecords + counts.BadLines > 0)
        out += "changes " + std::to_string(counts.ChangeRecords) + ", bad " + std::to_string(counts.BadLines) + "\n";
    return out;
}

struct TReadCase {
    const char* Name;
    std::string Text;
    std::string Want;
};

TEST(LdifReader, ReadsEntries) {
    const TReadCase cases[] = {
        {"two entries, blank lines between and after", "dn: cn=a\ncn: a\n\n\n\ndn: cn=b\nsn: b\n\n",
         "dn=cn=a|cn=a|\ndn=cn=b|sn=b|\n"},
        {"CR LF line ends, no blank line at the end", "dn: cn=a\r\ncn: a\r\n", "dn=cn=a|cn=a|\n"},
        {"folded lines lose the one space that continues them",
         "dn: cn=a\ndescription: one\n  two\n three\n", "dn=cn=a|description=one twothree|\n"},
        {"base64 Cyrillic, folded inside the base64", "dn: x\ncn:: 0JjQstCw0L0g0J/Q\n tdGC0YDQvtCy\n",
         "dn=x|cn::Иван Петров|\n"},
        {"base64 bytes that are not UTF-8 read as Windows-1251", "dn: x\ncn:: yOLg7Q==\n", "dn=x|cn::Иван|\n"},
        {"plain bytes that are not UTF-8 read as Windows-1251 too", "dn: x\ncn: \xC8\xE2\xE0\xED\n", "dn=x|cn=Иван|\n"},
        {"a URL is kept as its text", "dn: x\njpegPhoto:< file:///etc/passwd\n", "dn=x|jpegphoto:<file:///etc/passwd|\n"},
        {"comments, also folded ones, are no values", "# export\n#  of the\n  book\ndn: x\n# inside\ncn: a\n",
         "dn=x|cn=a|\n"},
        {"the version line is the file's", "version: 1\n\ndn: x\ncn: a\n", "dn=x|cn=a|\n"},
        {"the version line right before the first entry too", "version: 1\ndn: x\nversion: 2\n",
         "dn=x|version=2|\n"},
        {"options leave the name, case is folded", "dn: x\nCN;lang-ru: a\nuserCertificate;binary:: AQ==\n",
         "dn=x|cn=a|usercertificate::\x01|\n"},
        {"white space around the value and the name goes", "dn: x\n  \ncn :   a  \n", "dn=x|cn=a|\n"},
        {"change records are passed over and counted",
         "dn: cn=a\nchangetype: modify\nreplace: mail\nmail: a@b\n-\n\ndn: cn=b\ncn: b\n",
         "dn=cn=b|cn=b|\nchanges 1, bad 0\n"},
        {"lines without a colon are passed over and counted", "dn: x\nnonsense\ncn: a\n", "dn=x|cn=a|\nchanges 0, bad 1\n"},
        {"an empty base64 value", "dn: x\ncn::\n", "dn=x|cn::|\n"},
        {"nothing", "", ""},
    };
    for (const TReadCase& c : cases) EXPECT_EQ(Entries(c.Text), c.Want) << c.Name;
}

TEST(LdifReader, DecodesBase64PassingOverWhatIsNotInTheAlphabet) {
    EXPECT_EQ(DecodeBase64("0J/R gNC4\n0LLQtdGC"), "Привет");
    EXPECT_EQ(DecodeBase64("YQ"), "a");
    EXPECT_EQ(DecodeBase64("Y"), "");
    EXPECT_EQ(DecodeBase64("!!!"), "");
}

// The vCard 3.0 text of the card of each entry of the text.
std::string Cards(std::string_view text) {
    return LdifCardsOfText(text).Vcard;
}

struct TCardCase {
    const char* Name;
    std::string Ldif;
    std::string Want;  // the card's lines between VERSION and END
};

TEST(LdifCards, BuildsCardsFromTheAttributeTable) {
    const TCardCase cases[] = {
        {"names: N from sn and givenName, FN from cn", "dn: x\nsn: Smith\ngivenName: John\ncn: Johnny\n",
         "N:Smith;John;;;\nFN:Johnny\n"},
        {"without cn the given and family names are the display name", "dn: x\nsn: Smith\ngivenName: John\n",
         "N:Smith;John;;;\nFN:John Smith\n"},
        {"without names the e-mail address is", "dn: x\nmail: a@b.example\n",
         "N:;;;;\nFN:a@b.example\nEMAIL;TYPE=INTERNET,PREF:a@b.example\n"},
        {"a second display name that differs is kept", "dn: x\ncn: A\ndisplayName: A\ndisplayName: B\n",
         "N:;;;;\nFN:A\nX-DISPLAYNAME:B\n"},
        {"telephones with their TYPE", "dn: x\ncn: A\nmobile: 1\nhomePhone: 2\nfacsimileTelephoneNumber: 3\npager: 4\n",
         "N:;;;;\nFN:A\nTEL;TYPE=CELL:1\nTEL;TYPE=HOME,VOICE:2\nTEL;TYPE=FAX:3\nTEL;TYPE=PAGER:4\n"},
        {"an address from its parts, the second street line a second street value",
         "dn: x\ncn: A\nmozillaHomeStreet: 1 Main St\nmozillaHomeStreet2: Apt 2\nmozillaHomeLocalityName: Town\n"
         "mozillaHomeCountryName: Land\nl: City\n",
         "N:;;;;\nFN:A\nADR;TYPE=HOME:;;1 Main St,Apt 2;Town;;;Land\nADR;TYPE=WORK:;;;City;;;\n"},
        {"the organisation and its unit", "dn: x\ncn: A\nou: Sales\no: Acme\n", "N:;;;;\nFN:A\nORG:Acme;Sales\n"},
        {"a birthday from its parts", "dn: x\ncn: A\nbirthyear: 1985\nbirthmonth: 4\nbirthday: 2\n",
         "N:;;;;\nFN:A\nBDAY:1985-04-02\n"},
        {"a birthday without a year", "dn: x\ncn: A\nbirthday: 12\nbirthmonth: 11\n", "N:;;;;\nFN:A\nBDAY:--11-12\n"},
        {"a birth year alone", "dn: x\ncn: A\nbirthyear: 1985\n", "N:;;;;\nFN:A\nBDAY:1985\n"},
        {"web pages, notes, messengers and custom fields",
         "dn: x\ncn: A\nmozillaWorkUrl: http://w\ndescription: n\nnsAIMid: aim\ncustom3: c\n",
         "N:;;;;\nFN:A\nURL;TYPE=WORK:http://w\nNOTE:n\nX-AIM:aim\nX-MOZILLA-CUSTOM3:c\n"},
        {"an attribute the table does not know is kept under its own name", "dn: x\ncn: A\nroomNumber: 5\nfoo_bar: b\n",
         "N:;;;;\nFN:A\nX-ROOMNUMBER:5\nX-FOO-BAR:b\n"},
        {"bookkeeping and blank values are no properties",
         "dn: x\nobjectclass: top\nmodifytimestamp: 0Z\ncn: A\nmail:\ntitle:   \n", "N:;;;;\nFN:A\n"},
        {"a photo stays base64", "dn: x\ncn: A\njpegPhoto:: /9j/AA==\n", "N:;;;;\nFN:A\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/AA==\n"},
        {"a photo by URL", "dn: x\ncn: A\njpegPhoto:< http://p\n", "N:;;;;\nFN:A\nPHOTO;VALUE=uri:http://p\n"},
        {"line breaks and commas of a value are escaped", "dn: x\ncn: A\ndescription:: YSwgYgpj\n",
         "N:;;;;\nFN:A\nNOTE:a\\, b\\nc\n"},
    };
    for (const TCardCase& c : cases)
        EXPECT_EQ(Cards(c.Ldif), "BEGIN:VCARD\nVERSION:3.0\n" + c.Want + "END:VCARD\n") << c.Name;
}

TEST(LdifCards, LeavesOutWhatIsNoContactAndSaysSo) {
    const TLdifCards cards = LdifCardsOfText(
        "version: 1\n"
        "dn: cn=list\nobjectclass: groupOfNames\ncn: list\nmember: cn=a\n\n"
        "dn: cn=only bookkeeping\nobjectclass: top\n\n"
        "dn: cn=a\nchangetype: delete\n\n"
        "dn: cn=b\ncn: B\nbroken line\n");
    EXPECT_EQ(cards.Count, 1u);
    EXPECT_EQ(cards.Warnings, (TStringArray{"Записи LDIF, не являющиеся контактами (списки рассылки), пропущены: 2",
                                            "Записи изменений LDIF (changetype) пропущены: 1",
                                            "Строки LDIF без «:» пропущены: 1"}));
}

TEST(LdifCards, ReadsAFileAsAVcardFileIsRead) {
    ScratchDir dir;
    const std::string path = dir.Write("book.ldif", "\xEF\xBB\xBF" "dn: x\ncn:: 0JDQvdC90LA=\nmobile: 1\nmobile: 2\n\n"
                                                    "dn: y\ncn: B\nmail: b@x\n");
    const TTableData property = ReadLdifTableAs(path, TVcfTableLayout::Property);
    EXPECT_EQ(property.Headers, (TStringArray{"FN", "N", "TEL", "EMAIL"}));
    ASSERT_EQ(property.Rows.size(), 2u);
    EXPECT_EQ(property.Rows[0], (TStringArray{"Анна", ";;;;", "1 | 2", ""}));
    const TTableData full = ReadLdifTableAs(path, TVcfTableLayout::Full, 1);
    ASSERT_EQ(full.Rows.size(), 1u);
    EXPECT_EQ(full.Rows[0][0], "Анна");
    EXPECT_EQ(full.Headers.size(), 4u);  // FN, two mobile numbers, the e-mail
}

TEST(LdifInputKind, ByNameAndByContent) {
    EXPECT_EQ(InputKindOf("book.ldif"), TInputKind::Ldif);
    EXPECT_EQ(InputKindOf("BOOK.LDI"), TInputKind::Ldif);
    const struct {
        const char* Head;
        TInputKind Kind;
    } cases[] = {
        {"dn: cn=a\ncn: a\n", TInputKind::Ldif},
        {"\xEF\xBB\xBF\n\nversion: 1\n", TInputKind::Ldif},
        {"VERSION: 1\n", TInputKind::Ldif},
        {"# Thunderbird\n#  folded\n comment\n\ndn:: eA==\n", TInputKind::Ldif},
        {"# only a comment", TInputKind::Csv},
        {"dn;cn\nx;y\n", TInputKind::Csv},
        {"# notes\nName;Phone\n", TInputKind::Csv},
    };
    for (const auto& c : cases) EXPECT_EQ(InputKindOfContent(c.Head), c.Kind) << c.Head;
}

}  // namespace
