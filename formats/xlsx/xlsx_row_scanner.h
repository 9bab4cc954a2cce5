#pragma once
// A scanner for the rows of a worksheet's sheetData element, the bulk of an XLSX file. It walks the
// XML text directly (no document tree) and hands out each row element with the attributes and cell
// values the reader uses, read with the same rules as the document tree: elements named with or
// without the "x:" prefix, text and CDATA pieces of an element joined in order, a whitespace-only
// text kept only when it is the element's whole content, the five predefined entities decoded.
//
// What it does not interpret itself (character references, line-end normalisation, comments or
// elements inside a value, entities in attributes) makes it mark the row with NeedsTree: the reader
// then parses that row's text as XML instead. Text that is not well-formed, and processing
// instructions or declarations, end the scan with srMalformed at the row where they were found.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TXlsxScannedCell {
    std::string_view Ref;    // attribute r (the last one when repeated)
    std::string_view Style;  // attribute s
    std::string_view Type;   // attribute t
    std::string_view Value;  // the value: the v element's text, then the inline string appended
};

struct TXlsxScannedRow {
    std::string_view Text;  // the whole row element, from "<" to its end
    // Attributes of the row element (the first one when repeated).
    std::string_view R, Ht, S, CustomHeight, CustomFormat, Hidden;
    std::vector<TXlsxScannedCell> Cells;
    bool NeedsTree = false;
};

class TXlsxRowScanner {
public:
    enum TResult { srRow, srEnd, srMalformed, srClosed };

    // sheetData is the content of the sheetData element; it must outlive the scanner. With a
    // closeTag ("</sheetData>"), that text met between rows ends the scan with srClosed, RestStart()
    // then being where it starts.
    explicit TXlsxRowScanner(std::string_view sheetData, std::string_view closeTag = {});

    // Scans the next row element. srMalformed leaves RestStart() at the start of the row (or of
    // the construct) that could not be read; the rows before it were complete.
    TResult Next(TXlsxScannedRow& row);
    size_t RestStart() const { return FRestStart; }

private:
    struct TValueRef {  // a value kept in the arena while its row is scanned
        size_t Cell;
        size_t Offset;
        size_t Size;
    };
    bool ScanRow(std::string_view name, TXlsxScannedRow& row);
    struct TPiece {  // a piece of element text: character data (entities to decode) or CDATA (raw)
        std::string_view Text;
        bool Cdata;
    };
    bool ScanCell(std::string_view name, bool& selfClosing, TXlsxScannedRow& row);
    // At "<": the usual cell, <c r=".." s=".." t=".."><v>text</v></c> with nothing to decode, read
    // in one go; false (nothing read) for anything else.
    bool ScanPlainCell(TXlsxScannedRow& row);
    bool SkipElement(std::string_view name);
    bool SkipMarkup();  // at "<!" or "<?": a comment or CDATA section; false for anything else
    bool ReadStartTag(std::string_view& name);
    template <class F>
    bool ReadAttributes(bool& selfClosing, F&& onAttribute);
    bool ReadEndTag(std::string_view name);

    const char* FBegin;
    const char* FPos;
    const char* FEnd;
    std::string_view FCloseTag;
    size_t FRestStart = 0;
    bool FNeedsTree = false;
    std::string FArena;
    std::vector<TValueRef> FArenaValues;
    std::vector<TPiece> FPieces;
    std::vector<std::string_view> FStack;
};
