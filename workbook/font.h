#pragma once
// Fonts of a workbook. Cell formats and rich-text runs refer to them by index.
#include <cstdint>
#include <string>

// Font style bits.
enum TsFontStyle : uint8_t {
    fssBold = 1u << 0,
    fssItalic = 1u << 1,
    fssStrikeOut = 1u << 2,
    fssUnderline = 1u << 3
};
using TsFontStyles = uint8_t;

enum TsFontPosition : uint8_t { fpNormal, fpSuperscript, fpSubscript };

struct TsFont {
    std::string FontName;
    float Size = 0.0f;             // points
    TsFontStyles Style = 0;
    uint32_t Color = 0;            // 0x00BBGGRR
    TsFontPosition Position = fpNormal;
};

// True when the two fonts have the same name (ignoring ASCII case), size (within 0.001), style,
// colour and position.
bool SameFont(const TsFont& a, const TsFont& b);
