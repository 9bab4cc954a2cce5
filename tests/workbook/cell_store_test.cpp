// Cell container, worksheet extents and writes, worksheet names, formats, fonts, units, serial dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "base/errors.h"
#include "tests/message_of.h"
#include "workbook/cells.h"
#include "workbook/serial_date.h"
#include "workbook/workbook.h"

// The container against an ordered map, with inserts in random order (splitting blocks),
// in row order (the append path), re-adds and deletes.
TEST(CellContainer, MatchesOrderedMapUnderMixedInserts) {
    TsCells cells;
    std::map<std::pair<uint32_t, uint32_t>, TCell*> reference;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<uint32_t> rowDist(0, 3000), colDist(0, 40);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t r = rowDist(rng), c = colDist(rng);
        TCell* cell = cells.Add(r, c);
        auto it = reference.find({r, c});
        if (it != reference.end()) EXPECT_EQ(it->second, cell) << "a re-added cell keeps its address";
        reference[{r, c}] = cell;
        cell->NumberValue = r * 100.0 + c;
    }
    for (uint32_t r = 5000; r < 5100; ++r)
        for (uint32_t c = 0; c < 3; ++c) reference[{r, c}] = cells.Add(r, c);
    // Deletes, including whole blocks.
    std::vector<std::pair<uint32_t, uint32_t>> keys;
    for (auto& [k, v] : reference) keys.push_back(k);
    for (size_t i = 0; i < keys.size(); i += 3) {
        EXPECT_TRUE(cells.Delete(keys[i].first, keys[i].second));
        reference.erase(keys[i]);
    }
    EXPECT_FALSE(cells.Delete(999999, 0));

    ASSERT_EQ(cells.Count(), reference.size());
    auto it = reference.begin();
    for (const TCell& c : cells) {
        ASSERT_NE(it, reference.end());
        EXPECT_EQ(&c, it->second);
        EXPECT_EQ(c.Row, it->first.first);
        EXPECT_EQ(c.Col, it->first.second);
        ++it;
    }
    for (uint32_t r = 0; r < 3100; r += 7)
        for (uint32_t c = 0; c < 42; c += 5) {
            auto ref = reference.find({r, c});
            EXPECT_EQ(cells.Find(r, c), ref == reference.end() ? nullptr : ref->second);
        }
    EXPECT_EQ(cells.First(), reference.begin()->second);
    EXPECT_EQ(cells.Last(), reference.rbegin()->second);
}

// Cells added in order after the last ones were deleted, or after a cell went in the middle:
// the in-order path must go by the cells that are there now.
TEST(CellContainer, InOrderAddsAfterDeletesAndMiddleInserts) {
    TsCells cells;
    for (uint32_t r = 0; r < 1200; ++r) cells.Add(r, 0);  // several index blocks
    EXPECT_TRUE(cells.Delete(1199, 0));
    EXPECT_TRUE(cells.Delete(1198, 0));
    cells.Add(1198, 5);  // below the deleted last key, above the present one
    cells.Add(600, 3);   // in the middle
    cells.Add(1199, 0);
    cells.Add(1199, 0);  // again: the same cell, not a second one
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (const TCell& c : cells) order.emplace_back(c.Row, c.Col);
    ASSERT_EQ(order.size(), 1201u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order[601], std::make_pair(600u, 3u));
    EXPECT_EQ(order[1199], std::make_pair(1198u, 5u));
    EXPECT_EQ(cells.Last(), cells.Find(1199, 0));
    while (cells.Count() > 0) cells.Delete(cells.Last()->Row, cells.Last()->Col);
    cells.Add(7, 7);
    cells.Add(3, 3);
    EXPECT_EQ(cells.First(), cells.Find(3, 3));
    EXPECT_EQ(cells.Last(), cells.Find(7, 7));
}

TEST(CellContainer, RecordIsSmallAndAddressesAreStable) {
    EXPECT_LE(sizeof(TCell), 32u);
    TsCells cells;
    TCell* first = cells.Add(10, 10);
    first->NumberValue = 42;
    for (uint32_t r = 0; r < 5000; ++r) cells.Add(r, 0);  // mostly out of order relative to (10,10)
    EXPECT_EQ(cells.Find(10, 10), first);
    EXPECT_EQ(first->NumberValue, 42);
    const char* t = cells.StoreText("hello");
    std::string big(100000, 'x');
    cells.StoreText(big);
    for (int i = 0; i < 10000; ++i) cells.StoreText("some text that fills chunks");
    EXPECT_EQ(std::string_view(t, 5), "hello");
}

TEST(Worksheet, ExtentsCountRowAndColumnRecords) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Sheet");
    EXPECT_EQ(ws->GetLastRowIndex(), 0u);
    EXPECT_EQ(ws->GetLastColIndex(), 0u);
    EXPECT_EQ(ws->GetFirstRowIndex(), UNASSIGNED_INDEX);
    EXPECT_EQ(ws->ReadAsText(0, 0), "");

    ws->WriteNumber(4, 2, 1.0);
    ws->AddCol(9);
    EXPECT_EQ(ws->GetLastRowIndex(), 4u);
    EXPECT_EQ(ws->GetLastColIndex(), 9u);
    EXPECT_EQ(ws->GetFirstRowIndex(), 4u);
    EXPECT_EQ(ws->GetFirstColIndex(), 2u);

    ws->AddRow(20);
    ws->AddRow(1);
    EXPECT_EQ(ws->GetLastRowIndex(), 20u);
    EXPECT_EQ(ws->GetFirstRowIndex(), 1u);
    EXPECT_EQ(ws->GetLastOccupiedRowIndex(), 4u);
    EXPECT_EQ(ws->GetLastOccupiedColIndex(), 2u);

    // Removing records does not refresh the caches; UpdateCaches does.
    ws->RemoveRowsIf([](const TRow& r) { return r.Row == 20; });
    ws->RemoveCol(9);
    EXPECT_EQ(ws->GetLastRowIndex(), 20u);
    ws->UpdateCaches();
    EXPECT_EQ(ws->GetLastRowIndex(), 4u);
    EXPECT_EQ(ws->GetLastColIndex(), 2u);
}

TEST(Worksheet, EmptyTextLeavesAnEmptyCellThatCounts) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Sheet");
    TCell* c = ws->WriteText(7, 3, "");
    ASSERT_NE(ws->FindCell(7, 3), nullptr);
    EXPECT_EQ(c->ContentKind, ckEmpty);
    EXPECT_EQ(ws->GetLastRowIndex(), 7u);
    EXPECT_EQ(ws->GetLastColIndex(), 3u);
    EXPECT_EQ(ws->ReadAsText(7, 3), "");

    // A text replaced by empty text, and a number replaced by text.
    ws->WriteText(1, 1, "abc");
    ws->WriteText(1, 1, "");
    EXPECT_EQ(ws->FindCell(1, 1)->ContentKind, ckEmpty);
    EXPECT_EQ(ws->FindCell(1, 1)->TextValue(), "");
    TCell* n = ws->WriteNumber(2, 2, 5.0);
    ws->WriteText(n, "  +7 916 ");
    EXPECT_EQ(n->ContentKind, ckText);
    EXPECT_EQ(ws->ReadAsText(2, 2), "  +7 916 ");
}

TEST(Worksheet, LineFeedTurnsOnWordWrap) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Sheet");
    TCell* plain = ws->WriteText(0, 0, "ab");
    TCell* wrapped = ws->WriteText(0, 1, "a\nb");
    TCell* wrapped2 = ws->WriteText(0, 2, "c\nd");
    EXPECT_EQ(plain->FormatIndex, 0);
    EXPECT_EQ(wrapped->TextValue(), "a\nb");
    EXPECT_NE(wrapped->FormatIndex, 0);
    EXPECT_TRUE(wb.GetPointerToCellFormat(wrapped->FormatIndex)->IsUsed(uffWordWrap));
    EXPECT_EQ(wrapped2->FormatIndex, wrapped->FormatIndex) << "one shared format entry";
    EXPECT_EQ(wb.GetNumCellFormats(), 2);
}

TEST(Worksheet, RowAndColumnFormatsGoToNewCells) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Sheet");
    TsCellFormat f;
    f.SetUsed(uffFont, true);
    f.FontIndex = 2;
    const int idx = wb.AddCellFormat(f);
    ws->GetRow(3)->FormatIndex = idx;
    ws->GetCol(5)->FormatIndex = idx;
    EXPECT_EQ(ws->AddCell(3, 0)->FormatIndex, idx);
    EXPECT_EQ(ws->AddCell(0, 5)->FormatIndex, idx);
    EXPECT_EQ(ws->AddCell(0, 0)->FormatIndex, 0);
    EXPECT_THROW(ws->WriteCellFormatIndex(ws->FindCell(0, 0), 99), EWorkbookError);
    EXPECT_EQ(MessageOf([&] { ws->WriteCellFormatIndex(ws->FindCell(0, 0), 99); }),
              "Invalid cell format index.");
    ws->WriteCellFormatIndex(ws->FindCell(0, 0), -4);
    EXPECT_EQ(ws->FindCell(0, 0)->FormatIndex, 0);
}

TEST(Worksheet, Navigation) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Sheet");
    ws->WriteNumber(0, 2, 1);
    ws->WriteNumber(3, 1, 1);
    ws->WriteNumber(3, 7, 1);
    ws->WriteNumber(9, 2, 1);
    EXPECT_EQ(ws->FindNextCellInRow(3, 1), ws->FindCell(3, 7));
    EXPECT_EQ(ws->FindNextCellInRow(3, 7), nullptr);
    ws->MergeCells(9, 3, 0, 1);  // corners in any order
    ASSERT_EQ(ws->MergedRanges().size(), 1u);
    EXPECT_EQ(ws->MergedRanges()[0].Row1, 0u);
    EXPECT_EQ(ws->MergedRanges()[0].Col2, 3u);
    const auto merged = [&](uint32_t row, uint32_t col) {
        return (ws->FindCell(row, col)->Flags & cflMerged) != 0;
    };
    EXPECT_TRUE(merged(0, 2));
    EXPECT_TRUE(merged(3, 1));
    EXPECT_TRUE(merged(9, 2));
    EXPECT_FALSE(merged(3, 7));
}

TEST(Workbook, WorksheetNamesAndMessages) {
    TsWorkbook wb;
    EXPECT_EQ(wb.GetWorksheetCount(), 0);
    EXPECT_EQ(wb.GetWorksheetByIndex(0), nullptr);
    TsWorksheet* contacts = wb.AddWorksheet("Contacts");
    EXPECT_EQ(wb.GetActiveWorksheet(), contacts);
    EXPECT_EQ(MessageOf([&] { wb.AddWorksheet("Contacts"); }), "Duplicate worksheet \"Contacts\".");
    EXPECT_EQ(MessageOf([&] { wb.AddWorksheet("contacts"); }), "Duplicate worksheet \"contacts\".");
    EXPECT_EQ(wb.AddWorksheet("Contacts", true)->Name(), "Contacts1");
    EXPECT_EQ(wb.AddWorksheet("Contacts", true)->Name(), "Contacts2");
    EXPECT_EQ(wb.GetWorksheetByName("contacts"), contacts);
    EXPECT_EQ(wb.GetWorksheetIndex("CONTACTS1"), 1);
    EXPECT_EQ(wb.GetWorksheetIndex(contacts), 0);

    for (const char* bad : {"a/b", "a*b", "a:b", "a?b", "[x", "x]", "a\\b"}) {
        EXPECT_EQ(MessageOf([&] { wb.AddWorksheet(bad); }), std::string("\"") + bad + "\" is not a valid worksheet name.");
    }
    EXPECT_EQ(MessageOf([&] { wb.AddWorksheet(""); }), "\"\" is not a valid worksheet name.");
    EXPECT_NE(wb.AddWorksheet(std::string(40, 'n')), nullptr) << "no length limit in the model";

    // Cyrillic names compare without regard to case.
    TsWorksheet* ru = wb.AddWorksheet("Контакты");
    EXPECT_EQ(wb.GetWorksheetByName("КОНТАКТЫ"), ru);
    EXPECT_EQ(MessageOf([&] { wb.AddWorksheet("контакты"); }), "Duplicate worksheet \"контакты\".");

    TsWorkbook other;
    TsWorksheet* foreign = other.AddWorksheet("X");
    EXPECT_EQ(MessageOf([&] { wb.SelectWorksheet(foreign); }),
              "The worksheet does not belong to the workbook.");
    wb.RemoveAllWorksheets();
    EXPECT_EQ(wb.GetActiveWorksheet(), nullptr);
}

TEST(Workbook, SheetAndSheet1GiveSheet2) {
    TsWorkbook wb;
    wb.AddWorksheet("Sheet");
    wb.AddWorksheet("Sheet1");
    std::string name = "Sheet";
    EXPECT_TRUE(wb.ValidWorksheetName(name, true));
    EXPECT_EQ(name, "Sheet2");
    std::string taken = "Sheet";
    EXPECT_FALSE(wb.ValidWorksheetName(taken, false));
}

TEST(Workbook, CellFormatsAreDeduplicated) {
    TsWorkbook wb;
    EXPECT_EQ(wb.GetNumCellFormats(), 1);
    TsCellFormat f;
    f.SetUsed(uffHorAlign, true);
    f.HorAlignment = haCenter;
    const int a = wb.AddCellFormat(f);
    f.Name = "another name";
    f.ID = 77;
    f.FontIndex = 3;  // not used: does not take part
    EXPECT_EQ(wb.AddCellFormat(f), a);
    f.SetUsed(uffFont, true);
    EXPECT_NE(wb.AddCellFormat(f), a);
    TsCellFormat borders;
    borders.BorderStyles[cbiNorth].Color = scRed;  // border styles always take part
    EXPECT_NE(wb.AddCellFormat(borders), 0);
    EXPECT_EQ(wb.GetPointerToCellFormat(2)->ID, 77);  // the copy stored keeps its ID

    TsCellFormat def;
    InitFormatRecord(def);
    EXPECT_EQ(wb.AddCellFormat(def), 0);
    EXPECT_EQ(wb.GetPointerToCellFormat(1000), wb.GetPointerToCellFormat(0));

    wb.AddWorksheet("S");
    wb.Clear();
    EXPECT_EQ(wb.GetNumCellFormats(), 1);
    EXPECT_EQ(wb.GetWorksheetCount(), 0);
    EXPECT_EQ(wb.AddCellFormat(def), 0);
    EXPECT_EQ(wb.AddCellFormat(f), 1);

    TsCellFormatList dup(true);
    EXPECT_EQ(dup.Add(def), 0);
    EXPECT_EQ(dup.Add(def), 1);
}

TEST(Workbook, NumberFormatList) {
    TsWorkbook wb;
    EXPECT_EQ(wb.AddNumberFormat(""), -1);
    EXPECT_EQ(wb.GetNumberFormat(-1), nullptr);
    const int a = wb.AddNumberFormat("0.00");
    EXPECT_EQ(wb.AddNumberFormat("0.00"), a);
    EXPECT_NE(wb.AddNumberFormat("#,##0.00"), a);
    ASSERT_NE(wb.GetNumberFormat(a), nullptr);
    wb.Clear();
    EXPECT_EQ(wb.GetNumberFormatCount(), 0);
}

TEST(Workbook, FormattedNumberAndDateWriters) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");

    TCell* n = ws->GetCell(0, 0);
    ws->WriteNumber(n, 12.5, nfFixed, "0.00");
    EXPECT_EQ(n->ContentKind, ckNumber);
    const TsCellFormat* f = wb.GetPointerToCellFormat(n->FormatIndex);
    EXPECT_TRUE(f->IsUsed(uffNumberFormat));
    EXPECT_EQ(f->NumberFormatIndex, wb.AddNumberFormat("0.00"));
    ws->WriteNumber(n, 3, nfGeneral, "");
    EXPECT_EQ(wb.GetPointerToCellFormat(n->FormatIndex)->NumberFormatIndex, -1);
    ws->WriteNumber(n, 3, nfGeneral, "0.00");
    const TsCellFormat* general = wb.GetPointerToCellFormat(n->FormatIndex);
    EXPECT_FALSE(general->IsUsed(uffNumberFormat));
    EXPECT_EQ(general->NumberFormatIndex, -1);
    EXPECT_EQ(general->NumberFormatStr, "") << "a general number keeps no format string";
    EXPECT_EQ(MessageOf([&] { ws->WriteNumber(n, 1, nfShortDate, "d/m/y"); }),
              "Trying to use an incompatible number format.");
    EXPECT_EQ(MessageOf([&] { ws->WriteNumber(n, 1, nfCustom, "\"abc"); }),
              "No valid number format string (\"abc).");
    EXPECT_EQ(n->NumberValue, 1.0) << "the value is stored before the format is refused";

    TCell* d = ws->GetCell(1, 0);
    ws->WriteDateTime(d, 45000.75, nfGeneral, "");
    EXPECT_EQ(d->ContentKind, ckDateTime);
    EXPECT_EQ(wb.GetPointerToCellFormat(d->FormatIndex)->NumberFormatIndex, -1);
    ws->WriteDateTime(d, 0.75, nfGeneral, "");
    const TsCellFormat* tf = wb.GetPointerToCellFormat(d->FormatIndex);
    EXPECT_EQ(tf->NumberFormat, nfLongTime);
    EXPECT_EQ(tf->NumberFormatStr, "hh:nn:ss");
    ws->WriteDateTime(d, 45000, nfGeneral, "");
    EXPECT_EQ(wb.GetPointerToCellFormat(d->FormatIndex)->NumberFormat, nfShortDate);
    ws->WriteDateTime(d, 1.5, nfTimeInterval, "h:mm:ss");
    EXPECT_EQ(wb.GetPointerToCellFormat(d->FormatIndex)->NumberFormatStr, "[h]:mm:ss");
    ws->WriteDateTime(d, 45000, nfCustom, "dd.mm.yyyy");
    EXPECT_EQ(wb.GetPointerToCellFormat(d->FormatIndex)->NumberFormatStr, "dd.mm.yyyy");
    EXPECT_EQ(MessageOf([&] { ws->WriteDateTime(d, 1, nfCustom, "0.00"); }),
              "Trying to use an incompatible date/time format (0.00).");
}

TEST(Workbook, BuiltinFontsAndUnits) {
    TsWorkbook wb;
    ASSERT_EQ(wb.GetFontCount(), 4);
    EXPECT_EQ(wb.GetFont(0)->FontName, "Arial");
    EXPECT_EQ(wb.GetFont(0)->Size, 10.0f);
    EXPECT_EQ(wb.GetFont(1)->Style, fssUnderline);
    EXPECT_EQ(wb.GetFont(1)->Color, 0xFF0000u);
    EXPECT_EQ(wb.GetFont(2)->Style, fssBold);
    EXPECT_EQ(wb.GetFont(3)->Style, fssItalic);
    EXPECT_EQ(wb.FindFont("ARIAL", 10, fssBold, 0), 2);
    EXPECT_EQ(wb.FindFont("Arial", 11, 0, 0), -1);
    TsFont f;
    f.FontName = "Calibri";
    f.Size = 11;
    EXPECT_EQ(wb.AddFont(f), 4);
    wb.Clear();
    EXPECT_EQ(wb.GetFontCount(), 4);

    EXPECT_NEAR(wb.ConvertUnits(72, suPoints, suMillimeters), 25.4, 1e-9);
    EXPECT_NEAR(wb.ConvertUnits(1, suInches, suCentimeters), 2.54, 1e-9);
    EXPECT_NEAR(wb.ConvertUnits(wb.ConvertUnits(12, suChars, suMillimeters), suMillimeters, suChars), 12, 1e-9);
    EXPECT_NEAR(wb.ConvertUnits(wb.ConvertUnits(2, suLines, suPoints), suPoints, suLines), 2, 1e-9);
    EXPECT_NEAR(wb.ConvertUnits(1, suLines, suPoints), 13.0, 1e-9);
    EXPECT_EQ(MessageOf([&] { wb.ConvertUnits(1, static_cast<TsSizeUnits>(9), suPoints); }), "Unit not supported.");

    TsWorksheet* ws = wb.AddWorksheet("S");
    EXPECT_NEAR(ws->ReadDefaultColWidth(suPoints), 72, 1e-3);
    EXPECT_NEAR(ws->ReadDefaultRowHeight(suPoints), 15, 1e-3);
}

TEST(SerialDate, BothDateModes) {
    struct Case {
        double serial;
        TDateMode mode;
        double expected;
    };
    const Case cases[] = {
        {0.5, dm1900, 0.5}, {0.5, dm1904, 0.5},       {0.0, dm1904, 0.0},
        {45000, dm1900, 45000}, {45000, dm1904, 46462}, {61, dm1900, 61},
        {1.25, dm1904, 1463.25}, {-3, dm1904, 1459},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertExcelDateTimeToDateTime(c.serial, c.mode), c.expected) << c.serial << " mode " << c.mode;
    }
}

TEST(Worksheet, SideDataAndHyperlinkText) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");
    TCell* c = ws->GetCell(0, 0);
    ws->WriteHyperlink(c, "file:///home/user/My%20File.txt");
    ws->WriteBlank(c);
    EXPECT_EQ(c->ContentKind, ckText);
    EXPECT_EQ(c->TextValue(), "/home/user/My File.txt");

    TCell* link = ws->GetCell(1, 0);
    ws->WriteHyperlink(link, "https://example.org/");
    EXPECT_EQ(ws->ReadAsText(link), "https://example.org/") << "an empty linked cell shows its target";

    TCell* r = ws->WriteText(2, 0, "rich", TsRichTextParams{{1, 2, -1}, {3, 3, -1}});
    ASSERT_NE(ws->GetRichTextParams(r), nullptr);
    EXPECT_EQ(ws->GetRichTextParams(r)->size(), 2u);
    ws->WriteText(r, "plain");
    EXPECT_EQ(ws->GetRichTextParams(r), nullptr);
}
