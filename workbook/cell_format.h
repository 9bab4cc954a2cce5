#pragma once
// Cell formats (alignment, borders, fill, number format...) and the workbook's de-duplicated list of
// them. Cells refer to a format by its index in the list; index 0 is the default format.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "workbook/numformat.h"

// Which fields of a cell format are in use (bit values, bit 0 upwards).
enum TsUsedFormattingField : uint32_t {
    uffTextRotation = 1u << 0,
    uffFont = 1u << 1,
    uffBorder = 1u << 2,
    uffBackground = 1u << 3,
    uffNumberFormat = 1u << 4,
    uffWordWrap = 1u << 5,   // no field of its own: the bit is the setting
    uffHorAlign = 1u << 6,
    uffVertAlign = 1u << 7,
    uffBiDi = 1u << 8,
    uffProtection = 1u << 9,
    uffDoNotPrint = 1u << 10
};
using TsUsedFormattingFields = uint32_t;

enum TsTextRotation : uint8_t { trHorizontal, rt90DegreeClockwiseRotation, rt90DegreeCounterClockwiseRotation, rtStacked };
enum TsHorAlignment : uint8_t { haDefault, haLeft, haCenter, haRight, haJustified, haDistributed, haFilled };
enum TsVertAlignment : uint8_t { vaDefault, vaTop, vaCenter, vaBottom, vaJustified, vaDistributed };
enum TsBiDiMode : uint8_t { bdDefault, bdLTR, bdRTL };

// Border sides (bit values) and their order in TsCellFormat::BorderStyles.
enum TsCellBorder : uint8_t {
    cbNorth = 1u << 0,
    cbWest = 1u << 1,
    cbEast = 1u << 2,
    cbSouth = 1u << 3,
    cbDiagUp = 1u << 4,
    cbDiagDown = 1u << 5
};
using TsCellBorders = uint8_t;
enum TsCellBorderIndex : uint8_t { cbiNorth, cbiWest, cbiEast, cbiSouth, cbiDiagUp, cbiDiagDown };

enum TsLineStyle : uint8_t {
    lsThin, lsMedium, lsDashed, lsDotted, lsThick, lsDouble, lsHair,
    lsMediumDash, lsDashDot, lsMediumDashDot, lsDashDotDot, lsMediumDashDotDot, lsSlantDashDot
};

// Colours are 0x00BBGGRR.
using TsColor = uint32_t;
constexpr TsColor scBlack = 0x000000;
constexpr TsColor scWhite = 0xFFFFFF;
constexpr TsColor scRed = 0x0000FF;
constexpr TsColor scBlue = 0xFF0000;
constexpr TsColor scTransparent = 0xFFFFFFFE;
constexpr TsColor scNotDefined = 0xFFFFFFFF;

struct TsCellBorderStyle {
    TsLineStyle LineStyle = lsThin;
    TsColor Color = scBlack;
    bool operator==(const TsCellBorderStyle&) const = default;
};
using TsCellBorderStyles = std::array<TsCellBorderStyle, 6>;

enum TsFillStyle : uint8_t {
    fsNoFill, fsSolidFill, fsGray75, fsGray50, fsGray25, fsGray12, fsGray6,
    fsStripeHor, fsStripeVert, fsStripeDiagUp, fsStripeDiagDown,
    fsThinStripeHor, fsThinStripeVert, fsThinStripeDiagUp, fsThinStripeDiagDown,
    fsHatchDiag, fsThinHatchDiag, fsThickHatchDiag, fsThinHatchHor
};

struct TsFillPattern {
    TsFillStyle Style = fsNoFill;
    TsColor FgColor = scTransparent;
    TsColor BgColor = scTransparent;
    bool operator==(const TsFillPattern&) const = default;
};

// Cell protection (bit values).
enum TsCellProtection : uint8_t {
    cpLockCell = 1u << 0,
    cpHideFormulas = 1u << 1
};
using TsCellProtections = uint8_t;

// A cell format: a value record; the list stores copies.
struct TsCellFormat {
    std::string Name;
    int32_t ID = 0;                           // the file's own style number, for readers
    TsUsedFormattingFields UsedFormattingFields = 0;
    int32_t FontIndex = 0;
    TsTextRotation TextRotation = trHorizontal;
    TsHorAlignment HorAlignment = haDefault;
    TsVertAlignment VertAlignment = vaDefault;
    TsCellBorders Border = 0;
    TsCellBorderStyles BorderStyles{};
    TsFillPattern Background{};
    int32_t NumberFormatIndex = -1;           // index into the workbook's number-format list; -1 none
    TsBiDiMode BiDiMode = bdDefault;
    TsCellProtections Protection = cpLockCell;
    TsNumberFormat NumberFormat = nfGeneral;
    std::string NumberFormatStr;

    void SetUsed(TsUsedFormattingField field, bool on) {
        UsedFormattingFields = on ? (UsedFormattingFields | field) : (UsedFormattingFields & ~static_cast<uint32_t>(field));
    }
    bool IsUsed(TsUsedFormattingField field) const { return (UsedFormattingFields & field) != 0; }
};

// The default format: every field zero or empty, no used fields, default borders, empty fill,
// NumberFormatIndex -1, protection {cpLockCell}.
void InitFormatRecord(TsCellFormat& format);

// Equality as the list uses it: the used-field sets are equal and every used field matches; border
// styles and protection always take part; Name and ID never do.
bool SameCellFormat(const TsCellFormat& a, const TsCellFormat& b);

class TsCellFormatList {
public:
    explicit TsCellFormatList(bool allowDuplicates = false);

    // Returns the index of an equal entry (unless duplicates are allowed), or stores a copy at the end.
    int Add(const TsCellFormat& format);
    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr when index is out of range.
    const TsCellFormat* Items(int index) const;
    TsCellFormat* Items(int index);
    // Deletes entries from the last down to `keepCount` (so 1 keeps the default format).
    void Truncate(int keepCount);
    void Clear() { Truncate(0); }

private:
    void RebuildIndex();
    bool FAllowDuplicates;
    std::vector<TsCellFormat> FItems;
    std::unordered_multimap<uint64_t, int> FByHash;  // hash of the compared fields -> index
};
