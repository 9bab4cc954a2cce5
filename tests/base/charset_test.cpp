#include "base/charset.h"

#include <gtest/gtest.h>

#include "base/errors.h"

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
        {"C:\\\x83\x5C", "CP932", "C:\\ソ"},         // 0x5C is a backslash, also as a second byte
        {"\x1B$B;3ED\x1B(B", "ISO-2022-JP", "山田"},  // seven-bit bytes with shifts
        {"+BC4EOwRP-", "UTF-7", "Юля"},
        {"a\xFD\x8A\x8A\x8A\x8A\x8A" "b", "UTF-8", "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb"},  // an old six-byte form
        {"a\xFD\x8A\x8A\x8A\x8A\x8A" "b", "UTF\xA2" "8", "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb"},  // iconv's spelling rules
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertToUtf8(c.bytes, c.charset), c.expected) << c.charset;
}

TEST(Charset, UnknownCharsetIsAnError) {
    EXPECT_FALSE(IsKnownCharset("NO-SUCH-CHARSET"));
    EXPECT_TRUE(IsKnownCharset("cp1251"));
    EXPECT_THROW(ConvertToUtf8("x", "NO-SUCH-CHARSET"), Exception);
}

TEST(Charset, OneConverterServesManyValues) {
    TUtf8Converter converter("ISO-2022-JP");
    ASSERT_TRUE(converter.Known());
    std::string out;
    converter.Append(out, "\x1B$B;3");  // ends in the shifted state
    converter.Append(out, "AB");         // the next value starts afresh
    EXPECT_EQ(out, "山AB");
    EXPECT_TRUE(TUtf8Converter("CP932").AgreesWithAscii());
    EXPECT_FALSE(TUtf8Converter("NO-SUCH-CHARSET").Known());
}

TEST(Charset, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart) {
    const std::string ascii20 = "0123456789abcdefghij";  // long enough for the sixteen-byte path
    struct Case {
        std::string bytes;
        std::string repaired;
    };
    const Case cases[] = {
        {"plain Юля", "plain Юля"},
        {"a\x80" "b", "a\uFFFDb"},                          // a lone continuation byte
        {"\xE2\x82" "A", "\uFFFD" "A"},                    // a character broken off: one
        {"\xE2\x82", "\uFFFD"},                            // ... also at the end
        {"\xF0\x9F\x98", "\uFFFD"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},                     // C0 starts nothing (overlong)
        {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xFF\xFE", "\uFFFD\uFFFD"},
        {"Я\xD0", "Я\uFFFD"},
        {ascii20 + "Я\x80" + ascii20, ascii20 + "Я\uFFFD" + ascii20},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string repaired = RepairUtf8(c.bytes);
        EXPECT_EQ(repaired, c.repaired) << testing::PrintToString(c.bytes);
        EXPECT_TRUE(IsValidUtf8(repaired));
        EXPECT_EQ(ValidUtf8Length(c.bytes) == c.bytes.size(), c.bytes == c.repaired);
    }
    EXPECT_EQ(ValidUtf8Length(ascii20 + "\xC0" + ascii20), ascii20.size());
}

// Text is checked many bytes at a time: a fault is found, and a character of any length is taken,
// wherever it falls, across every block boundary.
TEST(Charset, Utf8CheckedWhereverCharactersFall) {
    for (const std::string unit : {"a", "Я", "aЯ", "Яa "}) {
        std::string base;
        while (base.size() < 300) base += unit;
        for (size_t at = 0; at <= base.size(); ++at) {
            if (at < base.size() && (static_cast<unsigned char>(base[at]) & 0xC0) == 0x80) continue;  // inside Я
            const std::string before = base.substr(0, at), after = base.substr(at);
            SCOPED_TRACE(testing::Message() << testing::PrintToString(unit) << " at " << at);
            for (const std::string good : {"€", "😀", "Я", "\x7F"})
                EXPECT_EQ(ValidUtf8Length(before + good + after), base.size() + good.size());
            for (const std::string bad : {"\x80", "\xC0\xAF", "\xD0", "\xE2\x82", "\xED\xA0\x80", "\xFF"})
                EXPECT_EQ(ValidUtf8Length(before + bad + "x" + after), at);
        }
    }
}
