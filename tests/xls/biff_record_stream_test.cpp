// The record stream under every BIFF reader: records and their fields over a stream held in
// pieces (a compound document lends its sectors), reads bounded by the record, CONTINUE records,
// and where a substream may be jumped to.
#include <gtest/gtest.h>

#include "formats/xls/biff_record_stream.h"
#include "formats/xls/stream_error.h"
#include "tests/xls/xls_test_support.h"

using namespace bifftest;
using xlstest::ErrorOf;

namespace {

// The stream cut into pieces at `cuts` (offsets in increasing order).
std::vector<std::string_view> Pieces(const std::string& stream, const std::vector<size_t>& cuts) {
    std::vector<std::string_view> pieces;
    size_t from = 0;
    for (size_t cut : cuts) {
        pieces.push_back(std::string_view(stream).substr(from, cut - from));
        from = cut;
    }
    pieces.push_back(std::string_view(stream).substr(from));
    return pieces;
}

}  // namespace

// Every field of two records reads the same wherever the stream is cut into pieces, headers and
// fields that cross a cut included.
TEST(BiffRecordStream, FieldsReadAlikeWhereverThePiecesEnd) {
    Records r;
    r.Add(0x0203, U16(7) + U16(3) + U32(0xA1B2C3D4) + F64(2.5) + "text").Add(0x000A, "");
    const std::string stream = r.Data();
    for (size_t a = 0; a <= stream.size(); ++a) {
        for (size_t b = a; b <= stream.size(); ++b) {
            SCOPED_TRACE(testing::Message() << "cuts at " << a << " and " << b);
            TBiffRecordStream in;
            in.SetPieces(Pieces(stream, {a, b}));
            TBiffRecord record;
            ASSERT_TRUE(in.NextRecord(record));
            EXPECT_EQ(record.Id, 0x0203);
            EXPECT_EQ(record.Start, 0u);
            EXPECT_EQ(record.End, 4u + 20);
            EXPECT_EQ(in.ReadWord(), 7);
            EXPECT_EQ(in.ReadByte(), 3);
            EXPECT_EQ(in.ReadByte(), 0);
            EXPECT_EQ(in.ReadDWord(), 0xA1B2C3D4u);
            EXPECT_EQ(in.ReadDouble(), 2.5);
            EXPECT_EQ(in.BytesLeft(), 4);
            EXPECT_EQ(in.ReadBytes(4), "text");
            ASSERT_TRUE(in.NextRecord(record));
            EXPECT_EQ(record.Id, 0x000A);
            EXPECT_FALSE(in.NextRecord(record));
            EXPECT_TRUE(in.AtEnd());
        }
    }
}

// A read past the end of a record inside the stream says what was expected and what was found; a
// record that claims more than the stream holds fails like any read past the stream's end.
TEST(BiffRecordStream, ReadsStayInsideTheirRecord) {
    struct {
        const char* what;
        std::string stream;
        std::string error;
    } cases[] = {
        {"word past a 3-byte record", Records().Add(0x0203, "abc").Add(0x000A, "").Data(), "expected 4 bytes, found 3"},
        {"record past the stream", U16(0x0203) + U16(40) + "abc", kStreamReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBiffRecordStream in;
        in.SetPieces({c.stream});
        TBiffRecord record;
        ASSERT_TRUE(in.NextRecord(record));
        EXPECT_EQ(in.ReadWord(), 0x6261);
        EXPECT_EQ(ErrorOf([&] { in.ReadWord(); }), c.error);
    }
}

// A record goes on in the CONTINUE records right after it; NextRecord visits them again.
TEST(BiffRecordStream, ContinueRecords) {
    Records r;
    r.Add(0x00FC, "ab").Add(0x003C, "cde").Add(0x003C, "f").Add(0x0203, "g").Raw(U16(0x003C) + U16(9) + "hi");
    const std::string stream = r.Data();
    TBiffRecordStream in;
    in.SetPieces({stream});
    TBiffRecord record;
    ASSERT_TRUE(in.NextRecord(record));
    EXPECT_TRUE(in.ContinueFollows());
    EXPECT_EQ(in.ContinueBytesAhead(), 4u);
    EXPECT_EQ(in.ReadBytes(2), "ab");
    in.NextContinueRecord("no CONTINUE");
    EXPECT_EQ(in.ReadBytes(3), "cde");
    in.NextContinueRecord("no CONTINUE");
    EXPECT_EQ(in.ReadBytes(1), "f");
    EXPECT_EQ(ErrorOf([&] { in.NextContinueRecord("no CONTINUE"); }), "no CONTINUE");
    ASSERT_TRUE(in.NextRecord(record));
    EXPECT_EQ(record.Id, 0x003C);  // the first CONTINUE, visited again
    ASSERT_TRUE(in.NextRecord(record));
    ASSERT_TRUE(in.NextRecord(record));
    EXPECT_EQ(record.Id, 0x0203);
    EXPECT_TRUE(in.ContinueFollows());
    EXPECT_EQ(in.ContinueBytesAhead(), 2u);  // the CONTINUE claims 9 bytes: capped at the stream's end
}

// A substream is jumped to only where a BOF of the version lies right after an EOF record, and
// never back into what was read.
TEST(BiffRecordStream, JumpsOnlyToASubstreamAfterAnEof) {
    Records r;
    r.Add(0x0809, "globals").Add(0x000A, "").Add(0x0809, "sheet").Add(0x000A, "").Add(0x0209, "").Add(0x0203, "x");
    const std::string stream = r.Data();
    const size_t sheet = 4 + 7 + 4, biff3Bof = sheet + 4 + 5 + 4;
    TBiffRecordStream in;
    in.SetPieces({stream});
    EXPECT_FALSE(in.JumpToSubstream(0, 0x0809));
    EXPECT_FALSE(in.JumpToSubstream(sheet + 1, 0x0809));
    EXPECT_FALSE(in.JumpToSubstream(biff3Bof, 0x0809));  // another version's BOF
    EXPECT_FALSE(in.JumpToSubstream(stream.size(), 0x0809));
    ASSERT_TRUE(in.JumpToSubstream(sheet, 0x0809));
    TBiffRecord record;
    ASSERT_TRUE(in.NextRecord(record));
    EXPECT_EQ(record.Start, sheet);
    ASSERT_TRUE(in.NextRecord(record));
    EXPECT_FALSE(in.JumpToSubstream(sheet, 0x0809));  // already read
    EXPECT_TRUE(in.JumpToSubstream(biff3Bof, 0x0209));
}
