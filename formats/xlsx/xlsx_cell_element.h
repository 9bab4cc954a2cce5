#pragma once
// A cell element of a worksheet part, assembled on the stack and appended in one piece: the bulk of
// every sheet, so it goes without the general XML writer.
//
//   TXlsxCellElement element(1, 0, 0);   // <c r="A2" s="0"
//   element.Add(" t=\"s\"><v>");
//   element.AddInt(5);
//   element.Add("</v></c>");
//   element.AppendTo(out);
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

// One cell element: the longest,
// <c r="XFD1048576" s="-2147483648" t="n"><v>-2.22507385850720e-308</v></c>, takes 73 bytes.
class TXlsxCellElement {
public:
    TXlsxCellElement(uint32_t row, uint32_t col, int formatIndex) {
        Add("<c r=\"");
        char letters[4];
        int n = 0;
        for (uint64_t c = uint64_t(col) + 1; c > 0 && n < 4; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
        while (n > 0) FBuf[FLen++] = letters[--n];
        AddInt(int64_t(row) + 1);
        Add("\" s=\"");
        AddInt(formatIndex);
        FBuf[FLen++] = '"';
    }
    template <size_t N>
    void Add(const char (&literal)[N]) {
        std::memcpy(FBuf + FLen, literal, N - 1);
        FLen += N - 1;
    }
    void AddInt(int64_t v) { FLen = static_cast<size_t>(std::to_chars(FBuf + FLen, FBuf + sizeof FBuf, v).ptr - FBuf); }
    void AppendTo(std::string& out) const { out.append(FBuf, FLen); }

private:
    char FBuf[128];
    size_t FLen = 0;
};
