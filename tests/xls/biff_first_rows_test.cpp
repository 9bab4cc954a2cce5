// A preview keeps the first rows of a sheet (TsReadRequest::FirstRows): the BIFF readers stop reading a
// sheet once those rows are read, and the BIFF8 shared string table only as far as their cells ask.
// What the preview holds must be the first rows of a complete read.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "core/convert.h"
#include "tests/xls/xls_test_support.h"

using namespace bifftest;
using namespace xlstest;

namespace {

constexpr uint16_t kDbCell = 0x00D7;

// Text of a shared string: "r<index>", except string 5, which is long and crosses into the
// CONTINUE record of the table.
std::string SharedText(uint32_t index) {
    return index == 5 ? "a string that goes on in the next record" : "r" + std::to_string(index);
}

// A shared string table of `count` strings; string 5 starts in the SST record and ends in the
// CONTINUE record that holds the rest of the table.
Records SharedStrings(uint32_t count) {
    std::string head = U32(count) + U32(count), rest;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string text = SharedText(i);
        if (i < 5) {
            head += XLString16(text);
        } else if (i == 5) {
            head += U16(static_cast<uint16_t>(text.size())) + Compressed(text.substr(0, 10));
            rest += Uncompressed(std::u16string(text.begin() + 10, text.end()));
        } else {
            rest += XLString16(text);
        }
    }
    Records r;
    r.Add(kSST, head).Add(kContinue, rest);
    return r;
}

enum TBlocks { blDbCell, blRowRecords, blNone };

// A sheet of `rows` rows in blocks of 32: the block's ROW records, its cells (a shared string in
// column A, a number, an RK and a label), then a DBCELL record; the cells of block 1 come in
// reverse row order. Row r's string is string r + `firstString`.
Records BlockSheet(uint16_t rows, TBlocks blocks, uint32_t firstString = 0) {
    Records r;
    for (uint16_t first = 0; first < rows; first += 32) {
        const uint16_t end = static_cast<uint16_t>(std::min<int>(rows, first + 32));
        if (blocks != blNone)
            for (uint16_t row = first; row < end; ++row)
                r.Add(kRow, U16(row) + U16(0) + U16(4) + U16(255) + U32(0) + U32(0x100));
        for (uint16_t i = first; i < end; ++i) {
            const uint16_t row = first == 32 ? static_cast<uint16_t>(end - 1 - (i - first)) : i;
            r.Add(kLabelSST, Cell(row, 0, 0) + U32(row + firstString));
            r.Add(kNumber, Cell(row, 1, 0) + F64(row + 0.5));
            r.Add(kRK, Cell(row, 2, 0) + U32(static_cast<uint32_t>(row) << 2 | 2));
            r.Add(kLabel, Cell(row, 3, 0) + XLString16("label " + std::to_string(row)));
        }
        if (blocks == blDbCell) r.Add(kDbCell, U32(0));
    }
    return r;
}

// The stream with each BOUNDSHEET record giving where its sheet's BOF lies, as writers store it.
std::string WithSheetPositions(std::string stream) {
    std::vector<size_t> fields, bofs;
    bool globals = true;
    int depth = 0;
    for (size_t pos = 0; pos + 4 <= stream.size();) {
        const uint16_t id = static_cast<uint8_t>(stream[pos]) | static_cast<uint8_t>(stream[pos + 1]) << 8;
        const size_t size = static_cast<uint8_t>(stream[pos + 2]) | static_cast<uint8_t>(stream[pos + 3]) << 8;
        if (globals && id == kBoundSheet) fields.push_back(pos + 4);
        if (id == kBOF) {
            if (!globals && depth == 0) bofs.push_back(pos);
            ++depth;
        }
        if (id == kEOF && --depth == 0) globals = false;
        pos += 4 + size;
    }
    for (size_t i = 0; i < fields.size() && i < bofs.size(); ++i)
        cfbtest::Put32(stream, fields[i], static_cast<uint32_t>(bofs[i]));
    return stream;
}

using TCellTexts = std::map<std::pair<uint32_t, uint32_t>, std::string>;

// The cells of the sheet's rows below `rows`, as text.
TCellTexts CellsAbove(const TsWorksheet& sheet, uint32_t rows) {
    TCellTexts cells;
    for (const TCell& cell : sheet.Cells())
        if (cell.Row < rows) cells[{cell.Row, cell.Col}] = sheet.ReadAsText(&cell);
    return cells;
}

// Reads the file keeping `kept` rows (UNASSIGNED_INDEX: a complete read) of sheet `only`
// (-1: of every sheet); returns the error message, "" when the read succeeds.
std::string Read(TsWorkbook& wb, const std::string& file, uint32_t kept, int only) {
    wb.SetRequest({.Sheet = kept == UNASSIGNED_INDEX ? -1 : only, .FirstRows = kept});
    return ErrorOf([&] { ReadBytes(wb, "first_rows.xls", file, sfidBIFF8); });
}

}  // namespace

// Sheets whose rows come in blocks (closed by DBCELL records, or only by the ROW records of the
// next block, or not at all), the cells of one block out of row order, shared strings crossing a
// CONTINUE record: for every number of kept rows, the preview holds exactly the complete read's
// cells of those rows, whether it reads every sheet or one (found through its BOUNDSHEET position
// or by walking), and it stops within a block of the first block past the kept rows.
TEST(BiffFirstRows, PreviewHoldsTheFirstRowsOfTheCompleteRead) {
    const uint16_t rows = 100;
    for (TBlocks blocks : {blDbCell, blRowRecords, blNone}) {
        const std::string stream =
            Biff8Stream({{"One", BlockSheet(rows, blocks)}, {"Two", BlockSheet(rows, blocks, 100)}}, SharedStrings(200));
        for (bool placed : {false, true}) {
            const std::string file = CompoundFile("Workbook", placed ? WithSheetPositions(stream) : stream);
            TsWorkbook full;
            ASSERT_EQ(Read(full, file, UNASSIGNED_INDEX, -1), "");
            EXPECT_EQ(full.GetWorksheetByIndex(0)->ReadAsText(5, 0), SharedText(5));
            for (uint32_t kept : {1u, 5u, 6u, 31u, 32u, 33u, 40u, 63u, 64u, 65u, 96u, 99u, 100u, 500u}) {
                for (int only : {-1, 0, 1}) {
                    SCOPED_TRACE(testing::Message() << "blocks " << blocks << ", positions " << placed << ", kept "
                                                    << kept << ", sheet " << only);
                    TsWorkbook preview;
                    ASSERT_EQ(Read(preview, file, kept, only), "");
                    for (int s = 0; s < 2; ++s) {
                        TsWorksheet* sheet = preview.GetWorksheetByIndex(s);
                        if (only >= 0 && s != only) {
                            EXPECT_EQ(sheet->GetCellCount(), 0u);
                            continue;
                        }
                        EXPECT_EQ(CellsAbove(*sheet, UNASSIGNED_INDEX), CellsAbove(*full.GetWorksheetByIndex(s), kept));
                        const uint32_t lastRow = sheet->GetLastRowIndex(true);
                        if (blocks == blNone || kept >= rows)
                            EXPECT_EQ(lastRow, rows - 1u);  // nothing to stop at, or nothing past the kept rows
                        else
                            EXPECT_LT(lastRow, (kept + 31) / 32 * 32 + 32);
                    }
                }
            }
        }
    }
}

// A shared string table damaged past the strings the kept rows use: the complete read fails (the
// table's last CONTINUE record claims more bytes than the stream holds). A preview of one sheet
// never reads that far and shows the first rows; one whose cells need a string from there fails
// with the complete read's message.
TEST(BiffFirstRows, DamagedStringTablePastTheShownStrings) {
    std::string table = U32(8) + U32(8);
    for (uint32_t i = 0; i < 4; ++i) table += XLString16(SharedText(i));
    Records sst;
    sst.Add(kSST, table).Add(kContinue, XLString16("r4") + XLString16("r5"));
    // String 6 declares 60,000 characters; its record will claim 0xFFFF bytes, past the end of
    // the stream (over the globals' EOF and the sheet).
    const std::string lastPart = U16(60000) + Compressed("r6");
    sst.Add(kContinue, lastPart);
    auto sheet = [](uint32_t lastString) {
        Records r;
        for (uint16_t row = 0; row < 64; ++row) {
            if (row % 32 == 0)
                for (uint16_t b = row; b < row + 32; ++b) r.Add(kRow, U16(b) + U16(0) + U16(1) + U16(255) + U32(0) + U32(0));
            r.Add(kLabelSST, Cell(row, 0, 0) + U32(std::min<uint32_t>(row, lastString)));
            if (row % 32 == 31) r.Add(kDbCell, U32(0));
        }
        return r;
    };
    // The table is the last record of the globals, as writers put it.
    auto file = [&](uint32_t lastString) {
        std::string stream = Biff8Stream({{"S", sheet(lastString)}});
        const size_t globalsEnd = stream.find(U16(kEOF) + U16(0) + U16(kBOF));
        stream.insert(globalsEnd, sst.Data());
        stream = WithSheetPositions(stream);
        cfbtest::Put16(stream, globalsEnd + sst.Data().size() - lastPart.size() - 2, 0xFFFF);
        return CompoundFile("Workbook", stream);
    };
    const std::string usesFirstStrings = file(3), usesDamagedString = file(6);
    TsWorkbook full;
    const std::string fullError = Read(full, usesFirstStrings, UNASSIGNED_INDEX, -1);
    EXPECT_NE(fullError.find("Stream read error"), std::string::npos) << fullError;

    TsWorkbook preview;
    ASSERT_EQ(Read(preview, usesFirstStrings, 8, 0), "");
    TsWorksheet* s = preview.GetWorksheetByIndex(0);
    for (uint32_t row = 0; row < 8; ++row) EXPECT_EQ(s->ReadAsText(row, 0), SharedText(std::min(row, 3u))) << row;
    EXPECT_EQ(s->FindCell(8, 0), nullptr);

    TsWorkbook reaching;
    EXPECT_EQ(Read(reaching, usesDamagedString, 8, 0), fullError);
}

// Blocks of ROW records without cells (formatted blank rows) past the kept rows end nothing: the
// preview stops only past a block with cells, whose cells, left out, tell that rows follow, so a
// preview whose kept rows are all blank reads the sheet again and shows the table further down.
TEST(BiffFirstRows, BlankRowBlocksDoNotHideTheRowsAfterThem) {
    Records cells;
    for (uint16_t first = 0; first < 320; first += 32) {
        for (uint16_t row = first; row < first + 32; ++row)
            cells.Add(kRow, U16(row) + U16(0) + U16(2) + U16(255) + U32(0) + U32(0x100));
        if (first == 288) {
            cells.Add(kLabel, Cell(300, 0, 0) + XLString16("Name")).Add(kLabel, Cell(300, 1, 0) + XLString16("Phone"));
            for (uint16_t row = 301; row < 320; ++row)
                cells.Add(kLabel, Cell(row, 0, 0) + XLString16("n" + std::to_string(row)))
                    .Add(kNumber, Cell(row, 1, 0) + F64(row));
        }
        cells.Add(kDbCell, U32(0));
    }
    TempFile file("blank_rows.xls", CompoundFile("Workbook", WithSheetPositions(Biff8Stream({{"S", cells}}))));
    const TTableData preview = LoadPreviewData(file.Path(), TConvertOptions{}, 8);
    EXPECT_EQ(preview.Headers, (TStringArray{"Name", "Phone"}));
    ASSERT_EQ(preview.Rows.size(), 8u);
    EXPECT_EQ(preview.Rows[0], (std::vector<std::string>{"n301", "301"}));
    EXPECT_EQ(preview.Rows[7], (std::vector<std::string>{"n308", "308"}));
}

// BIFF2 has no DBCELL: its blocks end at the ROW records of the next one. The same rows as a
// complete read, for every number of kept rows.
TEST(BiffFirstRows, Biff2PreviewHoldsTheFirstRowsOfTheCompleteRead) {
    auto cell2 = [](uint16_t row, uint16_t col) { return U16(row) + U16(col) + U8(0) + U8(0) + U8(0); };
    Records r;
    r.Add(0x0009, U16(2) + U16(0x10));
    for (uint16_t first = 0; first < 96; first += 32) {
        for (uint16_t row = first; row < first + 32; ++row)
            r.Add(0x0008, U16(row) + U16(0) + U16(2) + U16(255) + U16(0) + U8(0) + U16(0));
        for (uint16_t i = first; i < first + 32; ++i) {
            const uint16_t row = first == 32 ? static_cast<uint16_t>(first + 31 - (i - first)) : i;
            r.Add(0x0003, cell2(row, 0) + F64(row)).Add(0x0004, cell2(row, 1) + U8(2) + "r" + static_cast<char>('a' + row % 26));
        }
    }
    r.Add(kEOF, "");
    TsWorkbook full;
    ReadBytes(full, "biff2.xls", r.Data(), sfidBIFF2);
    for (uint32_t kept : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 96u}) {
        SCOPED_TRACE(kept);
        TsWorkbook preview;
        preview.SetRequest({.FirstRows = kept});
        ReadBytes(preview, "biff2.xls", r.Data(), sfidBIFF2);
        const TsWorksheet& sheet = *preview.GetWorksheetByIndex(0);
        EXPECT_EQ(CellsAbove(sheet, UNASSIGNED_INDEX), CellsAbove(*full.GetWorksheetByIndex(0), kept));
        if (kept < 64) EXPECT_LT(preview.GetWorksheetByIndex(0)->GetLastRowIndex(true), (kept + 31) / 32 * 32 + 32);
    }
}
