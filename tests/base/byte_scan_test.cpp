#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

// Every run length around the widths the scan works in (none, a short tail, two overlapping loads
// of eight, sixteen and an overlapping last load), with the wanted byte at every place, another
// wanted byte after it, and none at all: always the first one, never a byte beyond the run.
TEST(ByteScan, FindsTheFirstWantedByteOfRunsOfEveryLength) {
    constexpr char set[] = {';', '\n', '\r'};
    for (size_t length = 0; length <= 50; ++length) {
        // The run is followed by wanted bytes that must never be found.
        std::string text(length, 'a');
        text += ";;;;;;;;;;;;;;;;";
        const char* begin = text.data();
        const char* end = begin + length;
        EXPECT_EQ(FindFirstOfBytes(begin, end, set), end) << length;
        for (size_t at = 0; at < length; ++at) {
            text[at] = '\r';
            if (at + 1 < length) text[at + 1] = ';';
            EXPECT_EQ(FindFirstOfBytes(begin, end, set) - begin, static_cast<std::ptrdiff_t>(at)) << length << " " << at;
            text[at] = 'a';
            if (at + 1 < length) text[at + 1] = 'a';
        }
    }
}
