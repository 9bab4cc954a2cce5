#include "workbook/charset.h"

#include <gtest/gtest.h>

#include "workbook/errors.h"

TEST(Charset, ConvertsToUtf8) {
    struct Case {
        std::string bytes;
        const char* charset;
        std::string expected;
    };
    const Case cases[] = {
        {"\xC8\xE2\xE0\xED", "CP1251", "Иван"},
        {"plain ascii", "WINDOWS-1251", "plain ascii"},
        {std::string("\x18\x04\x32\x04", 4), "UTF-16LE", "Ив"},
        {"+BBg-", "UTF-7", "И"},                  // ASCII bytes that are not ASCII text
        {"\x81\x82\x83", "CP037", "abc"},         // EBCDIC
        {"abc", "CP037", "/\xC3\x82\xC3\x84"},    // ASCII bytes read as EBCDIC are not passed through
        {"a\x98z", "CP1251", "a\xEF\xBF\xBDz"},   // an undefined byte becomes U+FFFD, the rest stays
        {"\xD0", "UTF-8", "\xEF\xBF\xBD"},        // a truncated sequence at the end
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertToUtf8(c.bytes, c.charset), c.expected) << c.charset;
}

TEST(Charset, UnknownCharsetIsAnError) {
    EXPECT_FALSE(IsKnownCharset("NO-SUCH-CHARSET"));
    EXPECT_TRUE(IsKnownCharset("cp1251"));
    EXPECT_THROW(ConvertToUtf8("x", "NO-SUCH-CHARSET"), Exception);
}
