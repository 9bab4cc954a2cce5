// Format registry, detection, extension preference and the fallback loop, with stand-in readers
// that record what was tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "base/errors.h"
#include "tests/message_of.h"
#include "tests/scratch_dir.h"
#include "workbook/spread_reader.h"
#include "workbook/spread_registry.h"
#include "workbook/workbook.h"

namespace fs = std::filesystem;

namespace {

// What the stand-in readers do: the formats tried, in order; the formats that fail and with what.
std::vector<std::string> gTried;
std::map<TsSpreadFormatID, std::string> gFailures;
std::set<TsSpreadFormatID> gLocked;

std::string NameOf(TsSpreadFormatID id) {
    switch (id) {
        case sfidBIFF2: return "BIFF2";
        case sfidBIFF5: return "BIFF5";
        case sfidBIFF8: return "BIFF8";
        case sfidOOXML: return "OOXML";
        default: return "other";
    }
}

// Stand-in content: a compound document "holds" a BIFF8 or BIFF5 stream when the marker text is
// somewhere in the bytes.
const std::string kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
bool IsCompound(std::string_view d) { return d.substr(0, 8) == kCompound; }

template <TsSpreadFormatID Id>
class StandInReader : public TsCustomSpreadReader {
public:
    using TsCustomSpreadReader::TsCustomSpreadReader;
    static bool CheckFileFormat(std::string_view d) {
        switch (Id) {
            case sfidBIFF2:
                return (d.size() >= 4 && d.substr(0, 4) == std::string_view("\x09\x00\x04\x00", 4)) ||
                       (d.size() >= 2 && d.substr(0, 2) == std::string_view("\x09\x08", 2));
            case sfidBIFF5: return IsCompound(d) && d.find("<Book>") != std::string_view::npos;
            case sfidBIFF8: return IsCompound(d) && d.find("<Workbook>") != std::string_view::npos;
            case sfidOOXML: return d.substr(0, 4) == std::string_view("PK\x03\x04", 4);
            default: return false;
        }
    }
    void ReadFromStream(std::string_view) override {
        gTried.push_back(NameOf(Id));
        FWorkbook.AddWorksheet("Partial " + NameOf(Id));
        if (gLocked.count(Id)) throw EFileEncrypted();
        auto f = gFailures.find(Id);
        if (f != gFailures.end()) throw EWorkbookReadError(f->second);
        FWorkbook.GetWorksheetByIndex(0)->WriteText(0, 0, NameOf(Id));
    }
};

template <TsSpreadFormatID Id>
void RegisterReader(const char* name, const char* tech, std::vector<std::string> exts) {
    RegisterSpreadFormat(Id, SpreadReaderClass<StandInReader<Id>>(), name, tech, exts);
}

// The program's formats, registered deliberately out of their candidate order.
void RegisterStandIns() {
    RegisterReader<sfidOOXML>("Excel 2007+ XML", "OOXML", {".xlsx"});
    RegisterReader<sfidBIFF8>("Excel 97-2003", "BIFF8", {".xls"});
    RegisterReader<sfidBIFF2>("Excel 2.1", "BIFF2", {".xls"});
    RegisterReader<sfidBIFF5>("Excel 5", "BIFF5", {".xls"});
}

const std::string kZip = std::string("PK\x03\x04", 4) + "zipped";
const std::string kBiff8 = kCompound + "....<Workbook>....";
const std::string kBiff5 = kCompound + "....<Book>....";
const std::string kBoth = kCompound + "<Book>..<Workbook>";
const std::string kBiff2 = std::string("\x09\x00\x04\x00", 4) + "cells";
const std::string kBiff2b = std::string("\x09\x08", 2) + "cells";
const std::string kText = "Name;Phone\nAnn;123\n";

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSpreadFormatRegistry();
        gTried.clear();
        gFailures.clear();
        gLocked.clear();
    }
    void TearDown() override { ClearSpreadFormatRegistry(); }
    // Reads bytes named `name` with detection; returns the message of the failure, "" on success.
    std::string Read(TsWorkbook& wb, const std::string& name, const std::string& content) {
        try {
            wb.ReadFromStream(content, name);
        } catch (const EWorkbookReadError& e) {
            return e.what();
        }
        return "";
    }
    ScratchDir dir_;
};

using Names = std::vector<std::string>;

TEST_F(Registry, CandidateOrderForEachKindOfFile) {
    RegisterStandIns();
    struct Case {
        std::string name, content;
        Names expected;
    };
    const Case cases[] = {
        {"a.xlsx", kZip, {"OOXML"}},          {"a.xls", kZip, {"OOXML"}},
        {"a.xls", kBiff8, {"BIFF8"}},         {"a.xls", kBiff5, {"BIFF5"}},
        {"a.xls", kBoth, {"BIFF5", "BIFF8"}}, {"a.xls", kBiff2, {"BIFF2"}},
        {"b.XLS", kBiff2b, {"BIFF2"}},        {"a.xlsx", kBiff8, {"BIFF8"}},
        {"a.xls", kText, {}},                 {"empty.xls", "", {}},
    };
    for (const auto& c : cases) {
        for (TsSpreadFormatID id : {sfidBIFF2, sfidBIFF5, sfidBIFF8, sfidOOXML}) gFailures[id] = "broken";
        gTried.clear();
        TsWorkbook wb;
        const std::string message = Read(wb, c.name, c.content);
        EXPECT_EQ(gTried, c.expected) << c.name;
        EXPECT_TRUE(message.starts_with("\"" + c.name + "\" is not a valid spreadsheet file")) << message;
        EXPECT_EQ(wb.GetWorksheetCount(), 0) << "a failed read leaves nothing behind";
    }

    // Detection itself (without the extension) asks BIFF8 first, permanently.
    EXPECT_EQ(TsWorkbook::GetFormatFromFileHeader(std::string_view(kBoth)), (TsSpreadFormatIDArray{sfidBIFF8, sfidBIFF5}));
    EXPECT_EQ(GetSpreadFormats(), (TsSpreadFormatIDArray{sfidBIFF8, sfidBIFF2, sfidBIFF5, sfidOOXML}));
}

// The message a user sees says why the file was refused: the first reader's reason after the
// fixed text, or only the fixed text when no reader took the file at all.
TEST_F(Registry, FailureKeepsTheReasonOfTheFirstReaderTried) {
    RegisterStandIns();
    gFailures[sfidBIFF5] = "BOF record not found.";
    gFailures[sfidBIFF8] = "Damaged stream";
    TsWorkbook wb;
    EXPECT_EQ(Read(wb, "both.xls", kBoth), "\"both.xls\" is not a valid spreadsheet file: BOF record not found.");
    EXPECT_EQ(Read(wb, "notes.xls", kText), "\"notes.xls\" is not a valid spreadsheet file");

    gFailures.erase(sfidBIFF8);
    gTried.clear();
    EXPECT_EQ(Read(wb, "both.xls", kBoth), "") << "the next candidate that succeeds wins";
    EXPECT_EQ(gTried, (Names{"BIFF5", "BIFF8"}));
    ASSERT_EQ(wb.GetWorksheetCount(), 1) << "the failed attempt left nothing behind";
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "BIFF8");
    EXPECT_EQ(wb.FormatID(), sfidBIFF8);
}

TEST_F(Registry, EncryptedFileIsReportedAsEncrypted) {
    RegisterStandIns();
    gFailures[sfidBIFF5] = "broken";
    gLocked.insert(sfidBIFF8);
    TsWorkbook wb;
    EXPECT_EQ(MessageOf<EFileEncrypted>([&] { wb.ReadFromStream(kBoth, "secret.xls"); }),
              "File is encrypted.");
    EXPECT_EQ(gTried.size(), 2u) << "the other candidates are still tried";

    // Another candidate that succeeds wins over the locked verdict.
    gFailures.erase(sfidBIFF5);
    EXPECT_EQ(Read(wb, "secret.xls", kBoth), "");
    EXPECT_EQ(wb.FormatID(), sfidBIFF5);

    // A message that merely contains the words is not the verdict: only the type is.
    gLocked.clear();
    gFailures[sfidBIFF5] = "File is encrypted.";
    gFailures[sfidBIFF8] = "broken";
    EXPECT_EQ(Read(wb, "secret.xls", kBoth), "\"secret.xls\" is not a valid spreadsheet file: File is encrypted.");
}

TEST_F(Registry, RegistrationKeepsTheCandidateOrderAndChecksEntries) {
    RegisterStandIns();
    EXPECT_EQ(GetSpreadFormats(), (TsSpreadFormatIDArray{sfidBIFF2, sfidBIFF5, sfidBIFF8, sfidOOXML}));
    EXPECT_EQ(GetSpreadFormatExt(sfidOOXML), ".xlsx");
    EXPECT_EQ(GetSpreadFormatExt(77), "");
    EXPECT_EQ(GetSpreadReaderClass(77), nullptr);

    auto messageOf = [](std::function<void()> f) {
        try {
            f();
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    EXPECT_EQ(messageOf([] { RegisterReader<sfidBIFF8>("Again", "BIFF8", {".xls"}); }),
              "[RegisterSpreadFormat] Spreadsheet format is already registered.");
    EXPECT_EQ(messageOf([] { RegisterReader<20>("Mine", "MINE", {}); }),
              "[RegisterSpreadFormat] File extensions needed for registering a file format.");
    EXPECT_EQ(messageOf([] { RegisterReader<21>("", "MINE", {".mine"}); }),
              "[RegisterSpreadFormat] File format name is not specified.");
    // A format the registry does not know goes last.
    RegisterReader<22>("Mine", "MINE", {".xls"});
    EXPECT_EQ(GetSpreadFormats().back(), 22);

    // The priority entry is exchanged with the first one for the query.
    EXPECT_EQ(GetSpreadFormatsFromFileName("/x.y/in.XLS", sfidBIFF8),
              (TsSpreadFormatIDArray{sfidBIFF8, sfidBIFF5, sfidBIFF2, 22}));
    EXPECT_EQ(GetSpreadFormatsFromFileName("in.xls"), (TsSpreadFormatIDArray{sfidBIFF2, sfidBIFF5, sfidBIFF8, 22}));
    EXPECT_EQ(GetSpreadFormats().front(), sfidBIFF2) << "the exchange is undone";
    EXPECT_TRUE(GetSpreadFormatsFromFileName("/dir.xls/file").empty());
}

TEST_F(Registry, UnsupportedFormat) {
    RegisterStandIns();
    TsWorkbook wb;
    EXPECT_EQ(MessageOf<EWorkbookReadError>([&] { wb.ReadFromStream(kText, 77); }),
              "Tried to read a spreadsheet using an unsupported format");
    wb.ReadFromStream(kText, sfidBIFF2);
    EXPECT_EQ(gTried, Names{"BIFF2"}) << "one format: no detection";
}

}  // namespace

// Reader clean-up of row and column records.
namespace {
// Custom sizes in the workbook's unit (millimetres).
void SetColWidth(TsWorksheet* ws, uint32_t col, float width) {
    ws->GetCol(col)->Width = width;
    ws->GetCol(col)->SizeType = cwtCustom;
}
void SetRowHeight(TsWorksheet* ws, uint32_t row, float height) {
    ws->GetRow(row)->Height = height;
    ws->GetRow(row)->SizeType = rhtCustom;
}
struct CleanupReader : TsCustomSpreadReader {
    using TsCustomSpreadReader::TsCustomSpreadReader;
    void ReadFromStream(std::string_view) override {}
    void SetMaxCols(uint32_t n) { FLimitations.MaxColCount = n; }
};
}  // namespace

TEST(ReaderCleanup, EqualColumnsBecomeTheDefaultWidth) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");
    CleanupReader reader(wb);
    for (uint32_t c = 0; c < 4; ++c) SetColWidth(ws, c, 20);
    ws->GetCol(2)->RowColOptions = croHidden;
    reader.FixCols(*ws);
    EXPECT_FLOAT_EQ(ws->DefaultColWidth, 20.0f);
    ASSERT_EQ(ws->Cols().size(), 1u) << "only the hidden column keeps its record";
    EXPECT_EQ(ws->Cols().begin()->first, 2u);

    // Differing widths stay.
    TsWorksheet* ws2 = wb.AddWorksheet("T");
    SetColWidth(ws2, 0, 20);
    SetColWidth(ws2, 1, 30);
    reader.FixCols(*ws2);
    EXPECT_EQ(ws2->Cols().size(), 2u);

    // A file describing every column: the trailing empty columns of the last width go.
    TsWorksheet* ws3 = wb.AddWorksheet("U");
    reader.SetMaxCols(6);
    for (uint32_t c = 0; c < 6; ++c) SetColWidth(ws3, c, c < 2 ? 10.0f + c : 40.0f);
    ws3->WriteNumber(3, 3, 1);
    reader.FixCols(*ws3);
    EXPECT_EQ(ws3->Cols().size(), 4u);
    EXPECT_EQ(ws3->Cols().rbegin()->first, 3u);
}

TEST(ReaderCleanup, EqualRowsBecomeTheDefaultHeight) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");
    CleanupReader reader(wb);
    for (uint32_t r = 0; r < 5; ++r) {
        ws->WriteNumber(r, 0, r);
        SetRowHeight(ws, r, 8);
    }
    TRow styled;
    styled.Height = 8;
    styled.FormatIndex = 1;
    ws->WriteRowInfo(3, styled);
    reader.FixRows(*ws);
    EXPECT_FLOAT_EQ(ws->DefaultRowHeight, 8.0f);
    ASSERT_EQ(ws->Rows().size(), 1u);
    EXPECT_EQ(ws->Rows().front().Row, 3u);

    // Records below the data with a non-default height stay (they describe the sheet's extent).
    TsWorksheet* ws2 = wb.AddWorksheet("T");
    ws2->WriteNumber(10, 0, 1);
    SetRowHeight(ws2, 1, 9);
    SetRowHeight(ws2, 2, 9);
    reader.FixRows(*ws2);
    EXPECT_EQ(ws2->Rows().size(), 2u);
}
