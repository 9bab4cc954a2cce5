// Format registry, detection, extension preference, fallback loop and writing by extension,
// with stand-in readers and writers that record what was tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "tests/scratch_dir.h"
#include "workbook/errors.h"
#include "workbook/file_bytes.h"
#include "workbook/spread_reader.h"
#include "workbook/spread_registry.h"
#include "workbook/spread_writer.h"
#include "workbook/workbook.h"

namespace fs = std::filesystem;

namespace {

// What the stand-in readers do: the technical names tried, in order; the IDs that fail and with
// which message.
std::vector<std::string> gTried;
std::map<TsSpreadFormatID, std::string> gFailures;

// Stand-in content: a compound document "holds" a BIFF8 or BIFF5 stream when the marker text is
// somewhere in the bytes.
bool IsCompound(std::string_view d) { return d.substr(0, 8) == BIFF58_HEADER; }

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
            case sfidOOXML:
            case sfidOpenDocument: return StartsWithZipHeader(d);
            default: return TsCustomSpreadReader::CheckFileFormat(d);
        }
    }
    void ReadFromStream(std::string_view, const std::string&, TsStreamParams) override {
        gTried.push_back(GetSpreadTechnicalName(Id));
        FWorkbook.AddWorksheet("Partial " + GetSpreadTechnicalName(Id));
        auto f = gFailures.find(Id);
        if (f != gFailures.end()) throw EWorkbookReadError(f->second);
        FWorkbook.GetWorksheetByIndex(0)->WriteText(0, 0, GetSpreadTechnicalName(Id));
    }
};

std::string gWritten;

class StandInWriter : public TsCustomSpreadWriter {
public:
    explicit StandInWriter(TsWorkbook& wb) : TsCustomSpreadWriter(wb) {
        FLimitations.MaxRowCount = 1048576;
        FLimitations.MaxColCount = 16384;
        FLimitations.MaxSheetNameLength = 31;
    }
    void WriteToStream(std::string& out, TsStreamParams) override {
        out = "written:";
        for (int i = 0; i < FWorkbook.GetWorksheetCount(); ++i) WriteCellsToStream(out, *FWorkbook.GetWorksheetByIndex(i));
        gWritten = out;
    }
    void WriteLabel(std::string& out, uint32_t, uint32_t, std::string_view value, const TCell&) override {
        out += std::string(value) + ";";
    }
    void WriteNumber(std::string& out, uint32_t, uint32_t, double value, const TCell&) override {
        out += "n" + std::to_string(static_cast<int>(value)) + ";";
    }
};

template <TsSpreadFormatID Id>
void RegisterReader(TsSpreadFormatID id, const char* name, const char* tech, std::vector<std::string> exts,
                    bool withWriter = true) {
    RegisterSpreadFormat(id, SpreadReaderClass<StandInReader<Id>>(),
                         withWriter ? SpreadWriterClass<StandInWriter>() : TsSpreadWriterClass{}, name, tech, exts);
}

// The ten formats, registered deliberately out of their candidate order.
void RegisterAllTen() {
    RegisterReader<sfidCSV>(sfidCSV, "CSV", "CSV", {".csv", ".txt"});
    RegisterReader<sfidOOXML>(sfidOOXML, "Excel 2007+ XML", "OOXML", {".xlsx", ".xlsm"});
    RegisterReader<sfidBIFF8>(sfidBIFF8, "Excel 97-2003", "BIFF8", {".xls"});
    RegisterReader<sfidBIFF2>(sfidBIFF2, "Excel 2.1", "BIFF2", {".xls"});
    RegisterReader<sfidBIFF5>(sfidBIFF5, "Excel 5", "BIFF5", {".xls"});
    RegisterReader<sfidExcelXML>(sfidExcelXML, "Excel XP/2003 XML", "ExcelXML", {".xml"});
    RegisterReader<sfidOpenDocument>(sfidOpenDocument, "OpenDocument", "ODS", {".ods"});
    RegisterReader<sfidHTML>(sfidHTML, "HTML", "HTML", {".html", ".htm"});
    RegisterReader<sfidWikiTable_Pipes>(sfidWikiTable_Pipes, "WikiTable (Pipes)", "WIKITABLE_PIPES",
                                        {".wikitable_pipes"}, false);
    RegisterSpreadFormat(sfidWikiTable_WikiMedia, TsSpreadReaderClass{}, SpreadWriterClass<StandInWriter>(),
                         "WikiTable (WikiMedia)", "WIKITABLE_WIKIMEDIA", {".wikitable_wikimedia"});
}

// Only the readers this program builds.
void RegisterOurFour() {
    RegisterReader<sfidOOXML>(sfidOOXML, "Excel 2007+ XML", "OOXML", {".xlsx", ".xlsm"});
    RegisterReader<sfidBIFF8>(sfidBIFF8, "Excel 97-2003", "BIFF8", {".xls"}, false);
    RegisterReader<sfidBIFF5>(sfidBIFF5, "Excel 5", "BIFF5", {".xls"}, false);
    RegisterReader<sfidBIFF2>(sfidBIFF2, "Excel 2.1", "BIFF2", {".xls"}, false);
}

const std::string kZip = std::string("PK\x03\x04", 4) + "zipped";
const std::string kCompound = std::string(BIFF58_HEADER);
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
        gWritten.clear();
    }
    void TearDown() override {
        ClearSpreadFormatRegistry();
    }
    std::string File(const std::string& name, const std::string& content) {
        return dir_.Write(name, content);
    }
    // Every reader fails; returns the readers tried and checks the final message.
    std::vector<std::string> TriedWhenAllFail(const std::string& path) {
        for (TsSpreadFormatID id = 0; id < 10; ++id) gFailures[id] = "broken";
        gTried.clear();
        TsWorkbook wb;
        try {
            wb.ReadFromFile(path);
            ADD_FAILURE() << "read did not fail";
        } catch (const EWorkbookReadError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + path + "\" is not a valid spreadsheet file");
        }
        EXPECT_EQ(wb.GetWorksheetCount(), 0) << "a failed read leaves nothing behind";
        return gTried;
    }
    ScratchDir dir_;
};

using Names = std::vector<std::string>;

TEST_F(Registry, CandidateOrderForEachKindOfFile) {
    RegisterAllTen();
    const Names textReaders = {"ExcelXML", "CSV", "HTML", "WIKITABLE_PIPES"};
    auto with = [&](Names front) {
        front.insert(front.end(), textReaders.begin(), textReaders.end());
        return front;
    };
    struct Case {
        std::string name, content;
        Names expected;
    };
    const Case cases[] = {
        {"a.xlsx", kZip, {"OOXML", "ODS"}},
        {"a.xls", kZip, {"OOXML", "ODS"}},
        {"a.bin", kZip, {"OOXML", "ODS"}},
        {"a.ods", kZip, {"ODS", "OOXML"}},
        {"a.xls", kBiff8, with({"BIFF8"})},
        {"a.xls", kBiff5, with({"BIFF5"})},
        {"a.xls", kBoth, with({"BIFF5", "BIFF8"})},
        {"a.xls", kBiff2, with({"BIFF2"})},
        {"b.XLS", kBiff2b, with({"BIFF2"})},
        {"a.xls", kText, textReaders},
        {"a.xlsx", kText, textReaders},
        {"a.csv", kText, {"CSV", "ExcelXML", "HTML", "WIKITABLE_PIPES"}},
        {"empty.xls", "", textReaders},
        {"a.xlsx", kBiff8, with({"BIFF8"})},
    };
    for (const auto& c : cases) EXPECT_EQ(TriedWhenAllFail(File(c.name, c.content)), c.expected) << c.name;

    // Detection itself (without the extension) asks BIFF8 first, permanently.
    EXPECT_EQ(TsWorkbook::GetFormatFromFileHeader(std::string_view(kBoth)),
              (TsSpreadFormatIDArray{sfidBIFF8, sfidBIFF5, sfidExcelXML, sfidCSV, sfidHTML, sfidWikiTable_Pipes}));
    EXPECT_EQ(GetSpreadFormats(faRead).front(), sfidBIFF8);
    EXPECT_EQ(GetSpreadFormats(faWrite),
              (TsSpreadFormatIDArray{sfidBIFF8, sfidBIFF2, sfidBIFF5, sfidOOXML, sfidExcelXML, sfidOpenDocument,
                                     sfidCSV, sfidHTML, sfidWikiTable_WikiMedia}));
}

TEST_F(Registry, RegistrationKeepsTheCandidateOrderAndChecksEntries) {
    RegisterAllTen();
    EXPECT_EQ(GetSpreadFormats(faRead),
              (TsSpreadFormatIDArray{sfidBIFF2, sfidBIFF5, sfidBIFF8, sfidOOXML, sfidExcelXML, sfidOpenDocument,
                                     sfidCSV, sfidHTML, sfidWikiTable_Pipes}));
    EXPECT_EQ(GetSpreadFormatExt(sfidOOXML), ".xlsx");
    EXPECT_EQ(GetSpreadFormatExt(77), "");
    EXPECT_EQ(GetSpreadReaderClass(sfidWikiTable_WikiMedia), nullptr);
    EXPECT_EQ(GetSpreadWriterClass(sfidWikiTable_Pipes), nullptr);

    auto messageOf = [](std::function<void()> f) {
        try {
            f();
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    EXPECT_EQ(messageOf([] { RegisterReader<sfidCSV>(sfidCSV, "CSV", "CSV", {".csv"}); }),
              "[RegisterSpreadFormat] Spreadsheet format is already registered.");
    EXPECT_EQ(messageOf([] { RegisterReader<sfidCSV>(sfUser, "Mine", "MINE", {}); }),
              "[RegisterSpreadFormat] File extensions needed for registering a file format.");
    EXPECT_EQ(messageOf([] { RegisterReader<sfidCSV>(sfUser, "", "MINE", {".mine"}); }),
              "[RegisterSpreadFormat] File format name is not specified.");
    EXPECT_LT(RegisterSpreadFormat(sfUser, {}, SpreadWriterClass<StandInWriter>(), "Mine", "MINE", {".mine"}), 0);

    // The priority entry is exchanged with the first one for the query.
    EXPECT_EQ(GetSpreadFormatsFromFileName(faWrite, "/x.y/out.XLS", sfidBIFF8),
              (TsSpreadFormatIDArray{sfidBIFF8, sfidBIFF5, sfidBIFF2}));
    EXPECT_EQ(GetSpreadFormatsFromFileName(faWrite, "out.xls"),
              (TsSpreadFormatIDArray{sfidBIFF2, sfidBIFF5, sfidBIFF8}));
    EXPECT_EQ(GetSpreadFormats(faRead).front(), sfidBIFF2) << "the exchange is undone";
    EXPECT_TRUE(GetSpreadFormatsFromFileName(faRead, "/dir.xls/file").empty());
}

TEST_F(Registry, FallbackStopsAtTheFirstReaderThatSucceeds) {
    RegisterAllTen();
    gFailures[sfidBIFF8] = "BIFF8 broke";
    gFailures[sfidExcelXML] = "not xml";
    TsWorkbook wb;
    const std::string path = File("data.xls", kBiff8);
    wb.ReadFromFile(path);
    EXPECT_EQ(gTried, (Names{"BIFF8", "ExcelXML", "CSV"}));
    ASSERT_EQ(wb.GetWorksheetCount(), 1) << "the failed attempts left nothing behind";
    EXPECT_EQ(wb.GetWorksheetByIndex(0)->ReadAsText(0, 0), "CSV");
    EXPECT_EQ(wb.FormatID(), sfidCSV);
    EXPECT_EQ(wb.FileName(), path);
    EXPECT_EQ(wb.ReadWriteState(), rwsIdle);
    EXPECT_EQ(wb.NotificationLock(), 0);
}

TEST_F(Registry, ProgramWithoutTextReaders) {
    RegisterOurFour();
    EXPECT_EQ(TriedWhenAllFail(File("a.xls", kBoth)), (Names{"BIFF5", "BIFF8"}));
    EXPECT_EQ(TriedWhenAllFail(File("a.xlsx", kText)), Names{});
    EXPECT_EQ(TriedWhenAllFail(File("a.xls", kZip)), Names{"OOXML"});
}

TEST_F(Registry, EncryptedFileIsReportedAsEncrypted) {
    RegisterAllTen();
    for (TsSpreadFormatID id = 0; id < 10; ++id) gFailures[id] = "broken";
    gFailures[sfidBIFF8] = "File is encrypted.";
    const std::string path = File("secret.xls", kBiff8);
    TsWorkbook wb;
    try {
        wb.ReadFromFile(path);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_STREQ(e.what(), "File is encrypted.");
    }
    EXPECT_EQ(gTried.size(), 5u) << "the other candidates are still tried";

    // Another candidate that succeeds wins over the encrypted verdict.
    gFailures.erase(sfidCSV);
    gTried.clear();
    wb.ReadFromFile(path);
    EXPECT_EQ(wb.FormatID(), sfidCSV);

    // A message that merely contains the words is not the verdict.
    gFailures[sfidCSV] = "broken";
    gFailures[sfidBIFF8] = "File is encrypted. Or not";
    try {
        wb.ReadFromFile(path);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + path + "\" is not a valid spreadsheet file");
    }
}

TEST_F(Registry, MissingFileAndUnsupportedFormat) {
    RegisterAllTen();
    TsWorkbook wb;
    const std::string missing = dir_.File("nothere.xlsx");
    try {
        wb.ReadFromFile(missing);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_EQ(std::string(e.what()), "File \"" + missing + "\" not found.");
    }
    EXPECT_TRUE(gTried.empty());
    try {
        wb.ReadFromFile(missing, sfidCSV);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_EQ(std::string(e.what()), "File \"" + missing + "\" not found.");
    }
    const std::string path = File("x.xls", kText);
    try {
        wb.ReadFromFile(path, sfidWikiTable_WikiMedia);
        FAIL();
    } catch (const EWorkbookReadError& e) {
        EXPECT_STREQ(e.what(), "Tried to read a spreadsheet using an unsupported format");
    }
    wb.ReadFromFile(path, sfidHTML);
    EXPECT_EQ(gTried, Names{"HTML"});
    // Format -1 means detection.
    gTried.clear();
    wb.ReadFromFile(path, sfidUnknown);
    EXPECT_EQ(gTried, Names{"ExcelXML"});
}

TEST_F(Registry, BaseReaderRefusesTextAndChecksPasswords) {
    TsWorkbook wb;
    TsCustomSpreadReader reader(wb);
    try {
        reader.ReadFromStream("a;b\n", "", 0);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Tried to read a spreadsheet using an unsupported format");
    }
    EXPECT_NO_THROW(reader.CheckPassword("anything", ""));
    EXPECT_TRUE(TsCustomSpreadReader::CheckFileFormat(""));
    EXPECT_TRUE(TsCustomSpreadReader::CheckFileFormat("PK\x03"));
    EXPECT_FALSE(TsCustomSpreadReader::CheckFileFormat(kZip));

    struct Locked : TsCustomSpreadReader {
        using TsCustomSpreadReader::TsCustomSpreadReader;
        bool decrypts = false;
        bool NeedsPassword(std::string_view) override { return true; }
        bool SupportsDecryption() const override { return decrypts; }
    } locked(wb);
    auto messageOf = [&](const std::string& pw) {
        try {
            locked.CheckPassword("x", pw);
        } catch (const EWorkbookReadError& e) {
            return std::string(e.what());
        }
        return std::string("(none)");
    };
    EXPECT_EQ(messageOf(""), "File is encrypted.");
    locked.decrypts = true;
    EXPECT_EQ(messageOf(""), "Password required to open this workbook.");
    EXPECT_EQ(messageOf("secret"), "(none)");
}

TEST_F(Registry, WritingByExtension) {
    RegisterAllTen();
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Contacts");
    ws->WriteText(0, 0, "Name");
    ws->WriteNumber(1, 0, 7);

    const std::string out = dir_.File("out.xlsx");
    std::ofstream(out) << "old content";
    wb.WriteToFile(out, true);
    EXPECT_EQ(LoadFileBytes(out).View(), "written:Name;n7;");
    EXPECT_EQ(wb.FormatID(), sfidOOXML);
    EXPECT_EQ(wb.ReadWriteState(), rwsIdle);

    try {
        wb.WriteToFile(out, false);
        FAIL();
    } catch (const EWorkbookWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "File \"" + out + "\" already exists.");
    }
    try {
        wb.WriteToFile(dir_.File("out.ABC"), true);
        FAIL();
    } catch (const EWorkbookWriteError& e) {
        EXPECT_STREQ(e.what(), "Attempting to save a spreadsheet by extension, but the extension .abc is not valid.");
    }
    EXPECT_FALSE(fs::exists(dir_.File("out.ABC")));
    try {
        wb.WriteToFile(out, sfidWikiTable_Pipes, true);
        FAIL();
    } catch (const EWorkbookWriteError& e) {
        EXPECT_STREQ(e.what(), "Tried to write a spreadsheet using an unsupported format");
    }

    std::string buffer = "stale";
    wb.WriteToStream(buffer, TsWorkbook::GetWriteFormatFromFileName("x.XLSX"));
    EXPECT_EQ(buffer, "written:Name;n7;");
    EXPECT_EQ(TsWorkbook::GetWriteFormatFromFileName("x.xls"), sfidBIFF8);
}

TEST_F(Registry, WriterLimitations) {
    RegisterAllTen();
    TsWorkbook wb;
    wb.AddWorksheet(std::string(40, 'x'));
    const std::string out = dir_.File("long.xlsx");
    try {
        wb.WriteToFile(out, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "File cannot be written because the name of worksheet \"" +
                                             std::string(40, 'x') + "\" is too long (max 31 characters).");
    }
    EXPECT_FALSE(fs::exists(out)) << "nothing half-written";

    TsWorkbook big;
    TsWorksheet* ws = big.AddWorksheet("Имя листа на 31 символ ровно...");  // 31 characters, more bytes
    ws->WriteNumber(2000000, 20000, 1);
    TsCustomSpreadWriter* w = nullptr;
    StandInWriter writer(big);
    w = &writer;
    w->CheckLimitations();
    ASSERT_EQ(big.ErrorLog().size(), 2u);
    EXPECT_EQ(big.ErrorLog()[0],
              "This workbook contains 2000001 rows, but the selected file format does not support more than 1048576 rows.");
    EXPECT_EQ(big.ErrorLog()[1],
              "This workbook contains 20001 columns, but the selected file format does not support more than 16384 "
              "columns.");
    uint32_t r1, r2, c1, c2;
    w->GetSheetDimensions(*ws, r1, r2, c1, c2);
    EXPECT_EQ(r1, 1048575u);
    EXPECT_EQ(r2, 1048575u);
    EXPECT_EQ(c2, 16383u);

    TsWorkbook empty;
    TsWorksheet* e = empty.AddWorksheet("E");
    StandInWriter ew(empty);
    ew.GetSheetDimensions(*e, r1, r2, c1, c2);
    EXPECT_EQ(r1 + r2 + c1 + c2, 0u);
}

TEST_F(Registry, NumberFormatStringsForWriters) {
    TsWorkbook wb;
    wb.AddNumberFormat("0.00");
    wb.AddNumberFormat("#,##0");
    wb.AddNumberFormat("0.00");
    StandInWriter w(wb);
    w.ListAllNumFormats();
    EXPECT_EQ(w.NumFormatList(), (std::vector<std::string>{"0.00", "#,##0"}));
}

}  // namespace

// Reader clean-up of row and column records.
namespace {
struct CleanupReader : TsCustomSpreadReader {
    using TsCustomSpreadReader::TsCustomSpreadReader;
    void SetMaxCols(uint32_t n) { FLimitations.MaxColCount = n; }
};
}  // namespace

TEST(ReaderCleanup, EqualColumnsBecomeTheDefaultWidth) {
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("S");
    CleanupReader reader(wb);
    for (uint32_t c = 0; c < 4; ++c) ws->WriteColWidth(c, 20, suMillimeters);
    ws->GetCol(2)->RowColOptions = croHidden;
    reader.FixCols(*ws);
    EXPECT_FLOAT_EQ(ws->DefaultColWidth, 20.0f);
    ASSERT_EQ(ws->Cols().size(), 1u) << "only the hidden column keeps its record";
    EXPECT_EQ(ws->Cols().begin()->first, 2u);

    // Differing widths stay.
    TsWorksheet* ws2 = wb.AddWorksheet("T");
    ws2->WriteColWidth(0, 20, suMillimeters);
    ws2->WriteColWidth(1, 30, suMillimeters);
    reader.FixCols(*ws2);
    EXPECT_EQ(ws2->Cols().size(), 2u);

    // A file describing every column: the trailing empty columns of the last width go.
    TsWorksheet* ws3 = wb.AddWorksheet("U");
    reader.SetMaxCols(6);
    for (uint32_t c = 0; c < 6; ++c) ws3->WriteColWidth(c, c < 2 ? 10.0f + c : 40.0f, suMillimeters);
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
        ws->WriteRowHeight(r, 8, suMillimeters);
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
    ws2->WriteRowHeight(1, 9, suMillimeters);
    ws2->WriteRowHeight(2, 9, suMillimeters);
    reader.FixRows(*ws2);
    EXPECT_EQ(ws2->Rows().size(), 2u);
}
