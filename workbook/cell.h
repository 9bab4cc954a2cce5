#pragma once
// The cell record and the small value types that live in cells, rows and columns.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marks a cached row or column index that has not been computed yet.
constexpr uint32_t UNASSIGNED_INDEX = 0xFFFFFFFFu;

// Which value field of a cell is valid. The numeric values are fixed.
enum TsContentKind : uint8_t {
    ckEmpty = 0,    // no value (a formatted blank cell, or a text cell written with empty text)
    ckFormula = 1,  // formula without a stored value
    ckNumber = 2,
    ckText = 3,     // never empty
    ckDateTime = 4, // days since 30 December 1899, fraction = time of day
    ckBool = 5,
    ckError = 6
};

// Spreadsheet error values, in this order (0 to 8).
enum TsErrorValue : uint8_t {
    errOK = 0,
    errEmptyIntersection, // #NULL!
    errDivideByZero,      // #DIV/0!
    errWrongType,         // #VALUE!
    errIllegalRef,        // #REF!
    errWrongName,         // #NAME?
    errOverflow,          // #NUM!
    errArgError,          // #N/A
    errFormulaNotSupported
};

// Cell flags (bit values).
enum TsCellFlag : uint8_t {
    cflHyperlink = 1u << 1,
    cflMerged = 1u << 2
};

// One formatting run of a text cell: from character FirstIndex on (1-based, counted in UTF-8
// characters) the text uses font FontIndex; HyperlinkIndex is -1 when the run is not a link.
struct TsRichTextParam {
    int32_t FirstIndex = 0;
    int32_t FontIndex = 0;
    int32_t HyperlinkIndex = -1;
    bool operator==(const TsRichTextParam&) const = default;
};
using TsRichTextParams = std::vector<TsRichTextParam>;

// A cell. Records are owned by their worksheet, which keeps them at a fixed address for the
// worksheet's whole life, so a TCell* handed out by the worksheet stays valid until the worksheet
// is cleared or destroyed (adding other cells does not move it).
//
// The record is kept small (32 bytes): the text of a text cell lives in the worksheet's text
// storage and the cell only points at it; rarely used data (rich-text runs, hyperlinks) lives in
// side tables of the worksheet keyed by the cell's position.
// Change values only through the worksheet's Write* operations.
struct TCell {
    uint32_t Row = 0;
    uint32_t Col = 0;
    int32_t FormatIndex = 0;              // index into the workbook's cell-format list; 0 = default
    uint8_t Flags = 0;                    // TsCellFlag bits
    TsContentKind ContentKind = ckEmpty;  // which value below is meaningful
    uint16_t Reserved = 0;
    uint32_t TextLength = 0;              // length of the text in bytes (text cells)
    union {
        double NumberValue;               // ckNumber
        double DateTimeValue;             // ckDateTime
        bool BoolValue;                   // ckBool
        TsErrorValue ErrorValue;          // ckError
        const char* TextData;             // ckText: UTF-8 bytes in the worksheet's text storage
    };

    TCell() : NumberValue(0.0) {}

    // The text of a text cell (empty for every other kind).
    std::string_view TextValue() const {
        return ContentKind == ckText ? std::string_view(TextData, TextLength) : std::string_view();
    }
};

// Row and column records.
enum TsRowHeightType : uint8_t { rhtDefault, rhtCustom, rhtAuto };
enum TsColWidthType : uint8_t { cwtDefault, cwtCustom };

// Row/column option bits.
enum TsRowColOption : uint32_t {
    croHidden = 1u << 0,
    croPageBreak = 1u << 1
};

struct TRow {
    uint32_t Row = 0;
    float Height = 0.0f;                  // in workbook units
    TsRowHeightType SizeType = rhtDefault;
    int32_t FormatIndex = 0;              // 0 for none
    uint32_t RowColOptions = 0;           // TsRowColOption bits
};

struct TCol {
    uint32_t Col = 0;
    float Width = 0.0f;                   // in workbook units
    TsColWidthType SizeType = cwtDefault;
    int32_t FormatIndex = 0;
    uint32_t RowColOptions = 0;
};

// A hyperlink attached to a cell.
struct TsHyperlink {
    uint32_t Row = 0;
    uint32_t Col = 0;
    std::string Target;
    std::string ToolTip;
};
