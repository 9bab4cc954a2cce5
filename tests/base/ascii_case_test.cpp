#include "base/ascii_case.h"

#include <gtest/gtest.h>

// Only the 26 ASCII letters change case: bytes of UTF-8 sequences (Cyrillic, Latin-1 letters) and the
// characters next to 'A'..'Z' and 'a'..'z' in the code table stay as they are.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(AsciiLower("Az@[`{Иван\xC0\xDE"), "az@[`{Иван\xC0\xDE");
    EXPECT_EQ(AsciiUpper("aZ@[`{иван\xE0\xFE"), "AZ@[`{иван\xE0\xFE");
    EXPECT_TRUE(AsciiEqualsIgnoreCase("General", "gENERAL"));
    EXPECT_TRUE(AsciiEqualsIgnoreCase("", ""));
    EXPECT_FALSE(AsciiEqualsIgnoreCase("Иван", "иван"));  // no Cyrillic folding
    EXPECT_FALSE(AsciiEqualsIgnoreCase("@", "`"));         // 0x40 and 0x60 differ by the case bit only
    EXPECT_FALSE(AsciiEqualsIgnoreCase("ab", "abc"));
}
