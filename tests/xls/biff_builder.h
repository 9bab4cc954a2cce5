#pragma once
// A small BIFF record writer for the tests: builds record streams byte by byte, so that cases no
// spreadsheet program writes (BIFF2 files, strings split across CONTINUE records, odd RK values,
// damaged records) can be read back.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace bifftest {

inline std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string U16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v & 0xFFFF)) + U16(static_cast<uint16_t>(v >> 16)); }
inline std::string F64(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}
// A BIFF8 string body: option byte then the characters, one byte each (compressed) or UTF-16LE.
inline std::string Compressed(std::string_view latin1) { return U8(0) + std::string(latin1); }
inline std::string Uncompressed(std::u16string_view text) {
    std::string s = U8(1);
    for (char16_t c : text) s += U16(static_cast<uint16_t>(c));
    return s;
}
// A complete BIFF8 string with a 16-bit or 8-bit character count, compressed when ASCII.
inline std::string XLString16(std::string_view ascii) { return U16(static_cast<uint16_t>(ascii.size())) + Compressed(ascii); }
inline std::string XLString8(std::string_view ascii) { return U8(static_cast<uint8_t>(ascii.size())) + Compressed(ascii); }
inline std::string XLString8(std::u16string_view text) { return U8(static_cast<uint8_t>(text.size())) + Uncompressed(text); }

class Records {
public:
    Records& Add(uint16_t id, const std::string& payload) {
        data_ += U16(id) + U16(static_cast<uint16_t>(payload.size())) + payload;
        return *this;
    }
    Records& Raw(const std::string& bytes) {
        data_ += bytes;
        return *this;
    }
    Records& Append(const Records& other) { return Raw(other.data_); }
    const std::string& Data() const { return data_; }

private:
    std::string data_;
};

// Record ids.
constexpr uint16_t kBOF = 0x0809, kEOF = 0x000A, kBoundSheet = 0x0085, kSST = 0x00FC, kContinue = 0x003C,
                   kLabelSST = 0x00FD, kNumber = 0x0203, kRK = 0x027E, kMulRK = 0x00BD, kMulBlank = 0x00BE,
                   kBlank = 0x0201, kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207, kLabel = 0x0204,
                   kXF = 0x00E0, kFormat = 0x041E, kDateMode = 0x0022, kCodePage = 0x0042, kFilePass = 0x002F,
                   kFont = 0x0031, kRString = 0x00D6, kRow = 0x0208, kColInfo = 0x007D;

inline std::string BofPayload(uint16_t type) { return U16(0x0600) + U16(type) + U32(0) + U32(0) + U32(0); }
inline std::string Cell(uint16_t row, uint16_t col, uint16_t xf) { return U16(row) + U16(col) + U16(xf); }
inline std::string BiffFont8(std::string_view name) {
    return U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) + U8(0) + U8(0) + U8(0) + U8(0) + XLString8(name);
}
inline std::string Xf(uint16_t font, uint16_t format) { return U16(font) + U16(format) + std::string(16, '\0'); }
inline std::string FormulaPayload(uint16_t row, uint16_t col, uint16_t xf, const std::string& result8) {
    return Cell(row, col, xf) + result8 + U16(0) + U32(0) + U16(3) + U8(0x1E) + U16(1);  // tokens: =1
}
inline std::string NonNumberResult(uint8_t kind, uint8_t value) {
    return U8(kind) + U8(0) + U8(value) + U8(0) + U8(0) + U8(0) + U8(0xFF) + U8(0xFF);
}

}  // namespace bifftest
