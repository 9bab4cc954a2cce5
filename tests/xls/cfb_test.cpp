// The compound document reader: detection, extraction, sector sizes, DIFAT extension, mini stream,
// name lookup rules, and damaged or hostile structures (which must end in an error, never a hang).
#include <gtest/gtest.h>

#include <functional>

#include "formats/xls/ole_storage.h"
#include "formats/xls/ole_virtual_layer.h"
#include "formats/xls/stream_error.h"
#include "tests/xls/cfb_builder.h"
#include "tests/xls/xls_test_support.h"

using namespace cfbtest;
using xlstest::ErrorOf;

namespace {

std::string Extract(const std::string& file, const std::string& name) {
    TMemorySource source(file);
    TOLEDocument doc;
    doc.Stream = "stale";
    TOLEStorage::ReadOLEStream(source, doc, name);
    return doc.Stream;
}

bool Exists(const std::string& file, const std::string& path) {
    TMemorySource source(file);
    TVirtualLayer_OLE layer(source);
    layer.Initialize();
    return layer.FileExists(path);
}

}  // namespace

TEST(CompoundDocument, NotACompoundDocumentIsNoStreamAndNoError) {
    Built good = Build({{"Workbook", Pattern(5000)}});
    std::string shortFile = good.File.substr(0, 511);
    std::string badSignature = good.File;
    badSignature[7] = 0;
    for (const std::string& file : {shortFile, badSignature, std::string()}) {
        TMemorySource source(file);
        TVirtualLayer_OLE layer(source);
        EXPECT_FALSE(layer.Initialize());
        EXPECT_FALSE(layer.FileExists("/Workbook"));
        EXPECT_EQ(layer.CreateStream("/Workbook"), nullptr);
        TOLEDocument doc;
        TOLEStorage::ReadOLEStream(source, doc, "Workbook");
        EXPECT_TRUE(doc.Stream.empty());
    }
}

TEST(CompoundDocument, UnsupportedVersionIsReportedByNumber) {
    for (int version : {2, 5}) {
        Built b = Build({{"Workbook", Pattern(100)}});
        Put16(b.File, 26, static_cast<uint16_t>(version));
        std::string want = "OLE file version " + std::to_string(version) + " not supported.";
        EXPECT_EQ(ErrorOf([&] { Exists(b.File, "/Workbook"); }), want);
        EXPECT_EQ(ErrorOf([&] { Extract(b.File, "Workbook"); }), want);
    }
}

TEST(CompoundDocument, ReadsStreamsOfEverySizeAndSectorSize) {
    struct Case {
        int shift, major;
        uint32_t pad;
    } cases[] = {
        {9, 3, 0},
        {12, 4, 0},        // 4096-byte sectors: data starts at 4096, sector n at (n + 1) * 4096
        {7, 3, 3500},      // 128-byte sectors past 109 * 32 FAT entries: DIFAT extension chain
        {9, 3, 14000},     // 512-byte sectors past 109 * 128 FAT entries (a 7 MB file)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        std::vector<Entry> entries = {
            {"Workbook", Pattern(70000, 1)},
            {"Exact", Pattern(4096, 2)},    // exactly the cutoff: read through the FAT
            {"Small", Pattern(4095, 3)},    // one byte less: read from the mini stream
            {"Tiny", Pattern(1, 4)},
            {"Empty", ""},
        };
        Options o;
        o.SectorShift = c.shift;
        o.MajorVersion = c.major;
        o.PadSectors = c.pad;
        Built b = Build(entries, o);
        if (c.pad > 109u * (b.SectorSize / 4)) {
            ASSERT_NE(Get32(b.File, 68), kEnd) << "needs a DIFAT chain";
        }
        for (const Entry& e : entries) {
            EXPECT_TRUE(Exists(b.File, "/" + e.Name)) << e.Name;
            EXPECT_EQ(Extract(b.File, e.Name), e.Data) << e.Name;
        }
    }
}

// Names compare ignoring case, as the compound-file format prescribes, beyond ASCII too (the
// builder stores each name byte as one UTF-16 unit: "\xC4" is U+00C4, "\xFF" U+00FF).
TEST(CompoundDocument, NamesCompareIgnoringCase) {
    Built b = Build({{"WORKBOOK", Pattern(5000)}, {"Book", Pattern(300)}, {"\xC4rger \xFF", Pattern(7)}});
    for (const char* path : {"/Workbook", "/WORKBOOK", "/workbook", "/Book", "/book", "/BOOK", "/\xC3\xA4RGER \xC5\xB8"})
        EXPECT_TRUE(Exists(b.File, path)) << path;
    EXPECT_FALSE(Exists(b.File, "/Workbook2"));
    EXPECT_FALSE(Exists(b.File, "/Boo"));
    EXPECT_EQ(Extract(b.File, "Workbook"), Pattern(5000));
    EXPECT_EQ(Extract(b.File, "bOOK"), Pattern(300));
    EXPECT_EQ(Extract(b.File, "\xC3\x84rger \xC3\xBF"), Pattern(7));
    EXPECT_EQ(Extract(b.File, "Missing"), "");
}

TEST(CompoundDocument, DeletedEntryBeforeLiveEntriesKeepsThemReachable) {
    Entry deleted;
    deleted.Zeroed = true;
    Entry workbook{"Workbook", Pattern(5000)};
    std::vector<Entry> entries = {deleted, workbook};
    Built b = Build(entries);
    Put32(b.File, DirEntryOffset(b, 0) + 76, 2);  // the root's child is the live entry
    EXPECT_TRUE(Exists(b.File, "/Workbook"));
    EXPECT_EQ(Extract(b.File, "Workbook"), workbook.Data);
}

TEST(CompoundDocument, UnusedEntryNeverMatchesTheLookup) {
    Entry unused{"Workbook", ""};
    unused.Type = 0;
    Built b = Build({unused, {"WorkBook", Pattern(6000)}});
    EXPECT_EQ(Extract(b.File, "Workbook"), Pattern(6000));
}

TEST(CompoundDocument, HostileStructuresEndInErrorsNotHangs) {
    const std::string data = Pattern(9000);
    struct Case {
        const char* what;
        std::function<void(Built&)> damage;
        const char* error;  // "" = no exception, the stream reads empty
    } cases[] = {
        {"cyclic stream chain",
         [](Built& b) { SetFatEntry(b, b.StartSector[1] + 3, b.StartSector[1]); }, kDamagedStream},
        {"chain into a free sector",
         [](Built& b) { SetFatEntry(b, b.StartSector[1] + 1, kFree); }, kDamagedStream},
        {"chain ends early", [](Built& b) { SetFatEntry(b, b.StartSector[1] + 5, kEnd); },
         kStreamReadError},
        {"size beyond the chain",
         [&](Built& b) { Put32(b.File, DirEntryOffset(b, 1) + 120, 20000); }, kStreamReadError},
        {"huge size", [](Built& b) { Put32(b.File, DirEntryOffset(b, 1) + 120, 0xFFFFFFF0); },
         kStreamReadError},
        {"sector beyond the file",
         [](Built& b) { SetFatEntry(b, b.StartSector[1] + 2, 0x00FFFFFF); }, kStreamReadError},
        {"cyclic directory chain",
         [](Built& b) { SetFatEntry(b, b.DirectorySector, b.DirectorySector); }, kDamagedStream},
        {"cyclic DIFAT chain",
         [](Built& b) {
             uint32_t s = b.StartSector[1];
             Put32(b.File, b.SectorOffset(s) + b.SectorSize - 4, s);
             Put32(b.File, 68, s);
         },
         kDamagedStream},
        {"DIFAT beyond the file", [](Built& b) { Put32(b.File, 68, 0x00FFFFFF); }, kStreamReadError},
        {"cyclic sibling links",
         [](Built& b) {
             Put32(b.File, DirEntryOffset(b, 1) + 72, 2);
             Put32(b.File, DirEntryOffset(b, 2) + 68, 1);
             Put32(b.File, DirEntryOffset(b, 2) + 72, 1);
             Put16(b.File, DirEntryOffset(b, 1), 'X');
         },
         ""},
        {"links outside the directory",
         [](Built& b) {
             Put32(b.File, DirEntryOffset(b, 0) + 76, 0x7FFFFFFF);
         },
         ""},
        {"huge stream below a huge cutoff",
         [](Built& b) {
             Put32(b.File, 56, 0xFFFFFFFF);
             Put32(b.File, DirEntryOffset(b, 0) + 120, 0xFFFFFFFF);
             Put32(b.File, DirEntryOffset(b, 1) + 120, 0xFFFF0001);
         },
         ""},
        {"sector shift 30", [](Built& b) { Put16(b.File, 30, 30); }, ""},
        {"sector shift 0", [](Built& b) { Put16(b.File, 30, 0); }, ""},
        {"mini sector shift 40", [](Built& b) { Put16(b.File, 32, 40); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Built b = Build({{"Workbook", data}, {"Other", Pattern(100)}});
        c.damage(b);
        std::string got;
        EXPECT_EQ(ErrorOf([&] { got = Extract(b.File, "Workbook"); }), c.error);
        if (std::string(c.error).empty()) {
            EXPECT_EQ(got, "");
        }
    }
}

TEST(CompoundDocument, DamagedMiniChainGivesAnEmptySmallStream) {
    const std::string small = Pattern(1000);
    Built b = Build({{"Workbook", small}});
    // Make the second mini sector of the stream point back to the first: a cycle.
    size_t miniFatAt = static_cast<size_t>(b.SectorOffset(b.MiniFatSector));
    Put32(b.File, miniFatAt + 4 * 1, 0);
    EXPECT_EQ(Extract(b.File, "Workbook"), "");
    // A mini stream shorter than the small stream cannot hold it either.
    Built c = Build({{"Workbook", small}});
    Put32(c.File, DirEntryOffset(c, 0) + 120, 512);
    EXPECT_EQ(Extract(c.File, "Workbook"), "");
}

// A stream read in pieces of any size gives its bytes in order across sector boundaries, then
// nothing once its end is reached.
TEST(CompoundDocument, StreamReadInPieces) {
    const std::string pattern = Pattern(10000);
    Built b = Build({{"Workbook", pattern}});
    TMemorySource source(b.File);
    TVirtualLayer_OLE layer(source);
    ASSERT_TRUE(layer.Initialize());
    auto s = layer.CreateStream("/Workbook");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), 10000u);
    std::string buf(10000, '\0');
    ASSERT_EQ(s->Read(buf.data(), 990), 990u);
    ASSERT_EQ(s->Read(buf.data(), 20), 20u);
    EXPECT_EQ(buf.substr(0, 20), pattern.substr(990, 20));
    ASSERT_EQ(s->Read(buf.data(), 10000), 10000u - 1010u);
    EXPECT_EQ(buf.substr(10000 - 1010 - 700, 700), pattern.substr(9300));
    EXPECT_EQ(s->Read(buf.data(), 1), 0u);
}
