#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "formats/xlsx/deflate_buffer.h"
#include "formats/xlsx/zip_reader.h"
#include "formats/xlsx/zip_writer.h"
#include "tests/scratch_dir.h"

namespace {

void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v));
    Put16(s, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}
uint16_t Get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | (uint32_t(Get16(s, at + 2)) << 16); }

std::string RawDeflate(const std::string& text) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, text.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

uint32_t Crc(const std::string& s) { return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size())); }

// One entry of a hand-made archive; every field can be set to something odd.
struct TRawEntry {
    std::string name;
    std::string stored;  // the bytes after the local header
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t localCrc = 0;
    uint32_t localCompressed = 0;
    uint32_t localSize = 0;
    uint32_t compressed = 0;
    uint32_t size = 0;
    uint32_t offset = 0xFFFFFFFE;  // 0xFFFFFFFE: the true offset
    std::string localExtra;
    std::string centralExtra;
    uint16_t madeBy = 0x0314;
    uint32_t external = 0;
};

TRawEntry Stored(const std::string& name, const std::string& data) {
    TRawEntry e;
    e.name = name;
    e.stored = data;
    e.crc = e.localCrc = Crc(data);
    e.compressed = e.localCompressed = e.size = e.localSize = static_cast<uint32_t>(data.size());
    return e;
}

TRawEntry Deflated(const std::string& name, const std::string& data) {
    TRawEntry e = Stored(name, data);
    e.stored = RawDeflate(data);
    e.method = 8;
    e.compressed = e.localCompressed = static_cast<uint32_t>(e.stored.size());
    return e;
}

struct TRawEnd {
    bool zip64 = false;
    uint64_t zip64Count = 0;  // 0: the entry count
    uint64_t zip64Offset = 0;  // of the ZIP64 record; 0: its true place
    uint16_t onDisk = 0xFFFF;  // 0xFFFF: the entry count
    std::string comment;
    std::string trailing;
};

std::string BuildArchive(const std::vector<TRawEntry>& entries, const TRawEnd& end = {}) {
    std::string z;
    std::vector<uint32_t> offsets;
    for (const TRawEntry& e : entries) {
        offsets.push_back(static_cast<uint32_t>(z.size()));
        Put32(z, 0x04034B50);
        Put16(z, 20);
        Put16(z, e.flags);
        Put16(z, e.method);
        Put16(z, 0);
        Put16(z, 0x21);
        Put32(z, e.localCrc);
        Put32(z, e.localCompressed);
        Put32(z, e.localSize);
        Put16(z, static_cast<uint16_t>(e.name.size()));
        Put16(z, static_cast<uint16_t>(e.localExtra.size()));
        z += e.name + e.localExtra + e.stored;
    }
    uint32_t dirStart = static_cast<uint32_t>(z.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TRawEntry& e = entries[i];
        Put32(z, 0x02014B50);
        Put16(z, e.madeBy);
        Put16(z, 20);
        Put16(z, e.flags);
        Put16(z, e.method);
        Put16(z, 0);
        Put16(z, 0x21);
        Put32(z, e.crc);
        Put32(z, e.compressed);
        Put32(z, e.size);
        Put16(z, static_cast<uint16_t>(e.name.size()));
        Put16(z, static_cast<uint16_t>(e.centralExtra.size()));
        Put16(z, 0);
        Put16(z, 0);
        Put16(z, 0);
        Put32(z, e.external);
        Put32(z, e.offset == 0xFFFFFFFE ? offsets[i] : e.offset);
        z += e.name + e.centralExtra;
    }
    uint32_t dirSize = static_cast<uint32_t>(z.size()) - dirStart;
    uint16_t count = static_cast<uint16_t>(entries.size());
    if (end.zip64) {
        uint64_t at = z.size();
        uint64_t n = end.zip64Count ? end.zip64Count : entries.size();
        Put32(z, 0x06064B50);
        Put64(z, 44);
        Put16(z, 45);
        Put16(z, 45);
        Put32(z, 0);
        Put32(z, 0);
        Put64(z, n);
        Put64(z, n);
        Put64(z, dirSize);
        Put64(z, dirStart);
        Put32(z, 0x07064B50);
        Put32(z, 0);
        Put64(z, end.zip64Offset ? end.zip64Offset : at);
        Put32(z, 1);
    }
    Put32(z, 0x06054B50);
    Put16(z, 0);
    Put16(z, 0);
    Put16(z, end.onDisk == 0xFFFF ? count : end.onDisk);
    Put16(z, count);
    Put32(z, end.zip64 ? 0xFFFFFFFFu : dirSize);
    Put32(z, end.zip64 ? 0xFFFFFFFFu : dirStart);
    Put16(z, static_cast<uint16_t>(end.comment.size()));
    return z + end.comment + end.trailing;
}

std::string Extract(const std::string& archive, const std::string& name) {
    std::string out;
    EXPECT_TRUE(UnzipToStream(archive, name, out)) << name;
    return out;
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& files) {
    TZipper zipper;
    for (const auto& [name, data] : files) zipper.Entries.AddFileEntry(data, name);
    std::string out;
    zipper.SaveToStream(out);
    return out;
}

std::string ErrorOf(const std::string& archive, const std::string& name) {
    std::string out;
    try {
        UnzipToStream(archive, name, out);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ZipWriter, RoundTripOfTextBinaryLargeAndEmptyEntries) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>1</v></c></row>";
    std::string random(300000, '\0');
    std::mt19937 rng(7);
    for (char& c : random) c = static_cast<char>(rng());
    std::vector<std::pair<std::string, std::string>> files = {
        {"xl/worksheets/sheet1.xml", text}, {"media/noise.bin", random}, {"empty", ""}, {"a", "x"}};
    std::string zip = ZipOf(files);
    for (const auto& [name, data] : files) EXPECT_EQ(Extract(zip, name), data) << name;

    TStreamUnzipper unzipper(zip);
    unzipper.Examine();
    ASSERT_EQ(unzipper.Entries.size(), 4u);
    EXPECT_EQ(unzipper.Entries[0].CompressMethod, 8);  // compressible text is deflated
    EXPECT_LT(unzipper.Entries[0].CompressedSize, text.size());
    EXPECT_EQ(unzipper.Entries[1].CompressMethod, 0);  // random bytes do not shrink: stored
    EXPECT_EQ(unzipper.Entries[1].CompressedSize, random.size());
    EXPECT_EQ(unzipper.Entries[2].CompressMethod, 0);
    EXPECT_EQ(unzipper.Entries[2].Size, 0u);
    EXPECT_EQ(unzipper.Entries[2].CRC32, 0u);
    EXPECT_EQ(unzipper.Entries[0].OS, 19);  // made on "macOS": the external attributes are kept whole
    EXPECT_EQ(unzipper.Entries[0].Attributes, 0x81E40000u);
}

TEST(ZipWriter, RecordLayoutOfStoredAndDeflatedEntries) {
    std::string longText(1000, 'a');
    std::string zip = ZipOf({{"short.txt", "abc"}, {"long.txt", longText}});
    // Local header of the short entry: stored, version needed 20, no flags, sizes 3.
    EXPECT_EQ(Get32(zip, 0), 0x04034B50u);
    EXPECT_EQ(Get16(zip, 4), 20);
    EXPECT_EQ(Get16(zip, 6), 0);
    EXPECT_EQ(Get16(zip, 8), 0);
    EXPECT_EQ(Get32(zip, 14), Crc("abc"));
    EXPECT_EQ(Get32(zip, 18), 3u);
    EXPECT_EQ(Get32(zip, 22), 3u);
    EXPECT_EQ(zip.substr(30, 9), "short.txt");
    EXPECT_EQ(zip.substr(39, 3), "abc");
    size_t second = 42;
    EXPECT_EQ(Get32(zip, second), 0x04034B50u);
    EXPECT_EQ(Get16(zip, second + 8), 8);  // deflated
    EXPECT_EQ(Get32(zip, second + 14), Crc(longText));
    EXPECT_EQ(Get32(zip, second + 22), 1000u);
    size_t compressed = Get32(zip, second + 18);
    size_t central = second + 30 + 8 + compressed;
    EXPECT_EQ(Get32(zip, central), 0x02014B50u);
    EXPECT_EQ(Get16(zip, central + 4), 0x1314);  // made by
    EXPECT_EQ(Get32(zip, central + 38), 0x81E40000u);  // external attributes
    EXPECT_EQ(Get32(zip, central + 42), 0u);  // offset of the first local header
    size_t end = zip.size() - 22;
    EXPECT_EQ(Get32(zip, end), 0x06054B50u);
    EXPECT_EQ(Get16(zip, end + 8), 2);
    EXPECT_EQ(Get16(zip, end + 10), 2);
    EXPECT_EQ(Get32(zip, end + 16), central);
    EXPECT_EQ(Get32(zip, end + 12), end - central);
}

TEST(ZipWriter, NoEntriesWriteNothingAndLevelNoneStores) {
    TZipper empty;
    std::string out = "stale";
    empty.SaveToStream(out);
    EXPECT_TRUE(out.empty());

    TZipper zipper;
    std::string text(5000, 'z');
    zipper.Entries.AddFileEntry(text, "z.txt").CompressionLevel = TZipCompressionLevel::clNone;
    zipper.SaveToStream(out);
    EXPECT_EQ(Get16(out, 8), 0);
    EXPECT_EQ(Extract(out, "z.txt"), text);
}

TEST(ZipWriter, FailuresOfEntryDescriptions) {
    TZipper unnamed;
    unnamed.Entries.AddFileEntry("x", "");
    std::string out;
    EXPECT_THROW(
        {
            try {
                unnamed.SaveToStream(out);
            } catch (const EZipError& e) {
                EXPECT_STREQ(e.what(), "Missing archive filename in streamed entry 0.");
                throw;
            }
        },
        EZipError);
}

TEST(ZipWriter, SixtyFiveThousandEntriesUseZip64EndRecords) {
    TZipper zipper;
    std::vector<std::string> names;
    for (int i = 0; i < 65536; ++i) names.push_back("f" + std::to_string(i));
    for (const std::string& name : names) zipper.Entries.AddFileEntry(name, name);
    std::string zip;
    zipper.SaveToStream(zip);
    size_t end = zip.size() - 22;
    EXPECT_EQ(Get16(zip, end + 10), 0xFFFF);
    EXPECT_EQ(Get32(zip, end - 20), 0x07064B50u);  // locator
    EXPECT_EQ(Get32(zip, end - 20 - 56), 0x06064B50u);  // ZIP64 end record
    EXPECT_EQ(Extract(zip, "f65535"), "f65535");
    EXPECT_EQ(Extract(zip, "f0"), "f0");
}

// A part deflated while it is written, with a head known only at its end, is one entry whose bytes
// and CRC come out right, whatever the sizes of the pieces it was written in and of what it deflates to,
// and the same bytes whether its pieces are deflated on a thread of its own or in the writing one.
TEST(ZipWriter, PartsDeflatedWhileWrittenReadBack) {
    std::string rows;
    for (int i = 0; rows.size() < 700000; ++i) rows += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 7919 % 1000) + "</v></c></row>";
    std::string noise(2500000, '\0');  // deflates to more than two of the buffer's blocks
    std::mt19937 rng(11);
    for (char& c : noise) c = static_cast<char>(rng());
    struct TCase {
        const char* what;
        std::string head;
        const std::string* body;
        std::vector<size_t> pieces;  // the body written in pieces of these sizes, the rest at once
    };
    const std::vector<TCase> cases = {
        {"nothing at all", "", nullptr, {}},
        {"a head alone", "<sst count=\"0\">", nullptr, {}},
        {"small pieces crossing the collecting size", "<head/>", &rows, std::vector<size_t>(3000, 97)},
        {"one piece larger than the collecting size", "", &rows, {5, 600000}},
        {"a head before many pieces", "<?xml?><sst count=\"12\" uniqueCount=\"12\">", &rows, {1, 2, 300000, 17, 260000}},
        {"bytes that do not shrink, over several blocks", "<h>", &noise, {1000000, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDeflateBuffer part(1);
        TDeflateBuffer alone(1, false);  // deflated in this thread: the same bytes
        const std::string_view body = c.body != nullptr ? std::string_view(*c.body) : std::string_view();
        size_t at = 0;
        for (size_t n : c.pieces) {
            part.Write(body.substr(at, n));
            alone.Write(body.substr(at, n));
            at += n;
        }
        part.Write(body.substr(at));
        part.Finish(c.head);
        alone.Write(body.substr(at));
        alone.Finish(c.head);
        auto joined = [](const TDeflateBuffer& buffer) {
            std::string bytes;
            for (std::string_view piece : buffer.Pieces()) bytes += piece;
            return bytes;
        };
        EXPECT_EQ(joined(part), joined(alone));
        const std::string whole = c.head + std::string(body);
        EXPECT_EQ(part.Size(), whole.size());
        EXPECT_EQ(part.Crc32(), Crc(whole));
        TZipper zipper;
        zipper.Entries.AddDeflatedEntry(part.Pieces(), part.Crc32(), part.Size(), "part.xml");
        zipper.Entries.AddFileEntry("after", "after.txt");
        std::string zip;
        zipper.SaveToSink([&zip](std::string_view bytes) { zip += bytes; });
        EXPECT_EQ(Extract(zip, "part.xml"), whole);  // the reader checks the CRC of a deflated entry
        EXPECT_EQ(Extract(zip, "after.txt"), "after");
    }
}

// An entry of more than 4 GB (its bytes are never looked at by the writer): both sizes in the local
// header's ZIP64 field, only the one too large in the central directory's.
TEST(ZipWriter, EntryOverFourGigabytesGetsZip64Fields) {
    constexpr uint64_t kSize = uint64_t{5} << 30;
    TZipper zipper;
    zipper.Entries.AddDeflatedEntry({"xy", "z!"}, 0x12345678, kSize, "big.xml");
    zipper.Entries.AddFileEntry("abc", "small.txt");
    std::string zip;
    zipper.SaveToSink([&zip](std::string_view bytes) { zip += bytes; });
    EXPECT_EQ(Get16(zip, 4), 45);
    EXPECT_EQ(Get32(zip, 18), 0xFFFFFFFFu);
    EXPECT_EQ(Get32(zip, 22), 0xFFFFFFFFu);
    EXPECT_EQ(Get16(zip, 28), 20);
    EXPECT_EQ(Get16(zip, 30 + 7), 1);
    EXPECT_EQ(Get16(zip, 30 + 9), 16);
    EXPECT_EQ(Get32(zip, 30 + 11) | (uint64_t(Get32(zip, 30 + 15)) << 32), kSize);
    EXPECT_EQ(Get32(zip, 30 + 19), 4u);
    EXPECT_EQ(zip.substr(30 + 7 + 20, 4), "xyz!");

    TStreamUnzipper unzipper(zip);
    unzipper.Examine();
    ASSERT_EQ(unzipper.Entries.size(), 2u);
    EXPECT_EQ(unzipper.Entries[0].Size, kSize);
    EXPECT_EQ(unzipper.Entries[0].CompressedSize, 4u);
    EXPECT_EQ(unzipper.Entries[0].CRC32, 0x12345678u);
    EXPECT_EQ(unzipper.Entries[0].CompressMethod, 8);
    const size_t central = zip.size() - 22 - (46 + 7 + 12) - (46 + 9);
    EXPECT_EQ(Get32(zip, central), 0x02014B50u);
    EXPECT_EQ(Get16(zip, central + 6), 45);
    EXPECT_EQ(Get32(zip, central + 20), 4u);
    EXPECT_EQ(Get32(zip, central + 24), 0xFFFFFFFFu);
    EXPECT_EQ(Get16(zip, central + 30), 12);
    EXPECT_EQ(Extract(zip, "small.txt"), "abc");
}

TEST(ZipDates, DosDateAndTime) {
    uint16_t date = 0, time = 0;
    ZipDateTimeToDos({2024, 3, 5, 14, 7, 59}, date, time);
    EXPECT_EQ(date, 0x5865);
    EXPECT_EQ(time, 0x70FD);
    ZipDateTimeToDos({1979, 12, 31, 23, 59, 59}, date, time);
    EXPECT_EQ(date, 0x0021);
    EXPECT_EQ(time, 0);
    TZipDateTime back = DosToZipDateTime(0x5865, 0x70FD);
    EXPECT_EQ(back.Year, 2024);
    EXPECT_EQ(back.Month, 3);
    EXPECT_EQ(back.Day, 5);
    EXPECT_EQ(back.Hour, 14);
    EXPECT_EQ(back.Minute, 7);
    EXPECT_EQ(back.Second, 58);
}

TEST(ZipReader, EndRecordSearch) {
    std::string plain = BuildArchive({Stored("a.txt", "hello")});
    TRawEnd withComment;
    withComment.comment = "archive comment";
    EXPECT_EQ(Extract(BuildArchive({Stored("a.txt", "hello")}, withComment), "a.txt"), "hello");
    TRawEnd trailing;
    trailing.trailing = std::string(60000, 'T');
    EXPECT_EQ(Extract(BuildArchive({Stored("a.txt", "hello")}, trailing), "a.txt"), "hello");
    // Beyond the search window the end record is not found.
    trailing.trailing = std::string(70000, 'T');
    EXPECT_EQ(ErrorOf(BuildArchive({Stored("a.txt", "hello")}, trailing), "a.txt"), "Corrupt ZIP file.");
    // An end record at offset 0 (an archive without entries) and archives too short for one are corrupt.
    EXPECT_EQ(ErrorOf(BuildArchive({}), "a.txt"), "Corrupt ZIP file.");
    EXPECT_EQ(ErrorOf("", "a.txt"), "Corrupt ZIP file.");
    EXPECT_EQ(ErrorOf(plain.substr(0, plain.size() - 1), "a.txt"), "Corrupt ZIP file.");
    TStreamUnzipper named(std::string_view("PK\3\4"), "book.xlsx");
    std::string out;
    try {
        named.UnzipFile("x", out);
        FAIL();
    } catch (const EZipError& e) {
        EXPECT_STREQ(e.what(), "Corrupt ZIP file book.xlsx.");
    }
}

TEST(ZipReader, NamesMatchWithoutRegardToCase) {
    std::string zip = BuildArchive({Stored("Xl/Workbook.XML", "one"), Stored("other", "x")});
    EXPECT_EQ(Extract(zip, "xl/workbook.xml"), "one");
    std::string out = "keep";
    EXPECT_FALSE(UnzipToStream(zip, "xl/workbook.xm", out));
    EXPECT_EQ(out, "keep");
    EXPECT_FALSE(UnzipToStream(zip, "/Xl/Workbook.XML", out));
    // Two entries whose names differ only in case both land in the destination, in directory order.
    std::string twice = BuildArchive({Stored("A.txt", "first;"), Deflated("a.TXT", "second")});
    EXPECT_EQ(Extract(twice, "a.txt"), "first;second");
}

TEST(ZipReader, CrcIsCheckedForDeflatedEntriesOnly) {
    TRawEntry stored = Stored("s", "stored bytes");
    stored.crc = stored.localCrc = 0x12345678;
    TRawEntry deflated = Deflated("d", "deflated bytes deflated bytes deflated bytes");
    deflated.crc = deflated.localCrc = 0x12345678;
    std::string zip = BuildArchive({stored, deflated});
    EXPECT_EQ(Extract(zip, "s"), "stored bytes");
    EXPECT_EQ(ErrorOf(zip, "d"), "Invalid CRC checksum while unzipping d.");
    // A local CRC of 0 leaves the directory's CRC in charge.
    TRawEntry zeroLocal = Deflated("z", "some text");
    zeroLocal.localCrc = 0;
    EXPECT_EQ(Extract(BuildArchive({zeroLocal}), "z"), "some text");
}

TEST(ZipReader, DataDescriptorEntriesUseDirectorySizes) {
    TRawEntry e = Deflated("dd.xml", "<a>data descriptor</a><a>data descriptor</a>");
    e.flags = 0x0008;
    e.localCrc = e.localCompressed = e.localSize = 0;
    e.stored += "PK\x07\x08" + std::string(12, '\0');  // the descriptor after the data
    std::string zip = BuildArchive({e});
    EXPECT_EQ(Extract(zip, "dd.xml"), "<a>data descriptor</a><a>data descriptor</a>");
    TRawEntry s = Stored("st", "stored with descriptor");
    s.flags = 0x0008;
    s.localCrc = s.localCompressed = s.localSize = 0;
    EXPECT_EQ(Extract(BuildArchive({s}), "st"), "stored with descriptor");
}

TEST(ZipReader, Zip64RecordsAndExtraFields) {
    TRawEntry e = Stored("big", "zip64 data");
    e.compressed = e.size = 0xFFFFFFFF;
    std::string block;  // the full form: sizes, offset (0: keep the 32-bit one), disk
    Put16(block, 0x0001);
    Put16(block, 28);
    Put64(block, 10);
    Put64(block, 10);
    Put64(block, 0);
    Put32(block, 0);
    e.centralExtra = block;
    TRawEnd end;
    end.zip64 = true;
    std::string zip = BuildArchive({e}, end);
    EXPECT_EQ(Extract(zip, "big"), "zip64 data");
    TStreamUnzipper unzipper(zip);
    unzipper.Examine();
    ASSERT_EQ(unzipper.Entries.size(), 1u);
    EXPECT_EQ(unzipper.Entries[0].Size, 10u);
    EXPECT_EQ(unzipper.Entries[0].CompressedSize, 10u);

    // The short form holds only the fields whose 32-bit values are 0xFFFFFFFF, in order.
    TRawEntry s = Stored("short", "short zip64");
    s.size = 0xFFFFFFFF;
    s.offset = 0xFFFFFFFF;
    std::string shortBlock;
    Put16(shortBlock, 0x0001);
    Put16(shortBlock, 16);
    Put64(shortBlock, 11);
    Put64(shortBlock, 0);  // offset of the local header
    s.centralExtra = shortBlock;
    const std::string secondArchive = BuildArchive({s});  // the unzipper keeps a view of it
    TStreamUnzipper second(secondArchive);
    second.Examine();
    EXPECT_EQ(second.Entries[0].Size, 11u);
    EXPECT_EQ(second.Entries[0].LocalHeaderOffset, 0u);
    EXPECT_EQ(Extract(BuildArchive({s}), "short"), "short zip64");
}

TEST(ZipReader, UnicodePathField) {
    TRawEntry e = Stored("Kontakty.xml", "x");
    std::string utf8 = "Контакты.xml";
    std::string block;
    Put16(block, 0x7075);
    Put16(block, static_cast<uint16_t>(5 + utf8.size()));
    block += '\1';
    Put32(block, Crc(e.name));
    block += utf8;
    e.centralExtra = block;
    TRawEntry wrongCrc = Stored("other.xml", "y");
    std::string bad = block;
    bad[5] ^= 1;
    wrongCrc.centralExtra = bad;
    const std::string archive = BuildArchive({e, wrongCrc});  // the unzipper keeps a view of it
    TStreamUnzipper unzipper(archive);
    unzipper.Examine();
    EXPECT_EQ(unzipper.Entries[0].UTF8ArchiveFileName(), utf8);
    EXPECT_EQ(unzipper.Entries[0].ArchiveFileName(), "Kontakty.xml");
    EXPECT_EQ(unzipper.Entries[1].UTF8ArchiveFileName(), "other.xml");
}

TEST(ZipReader, FailureMessages) {
    TRawEntry encrypted = Stored("enc", "x");
    encrypted.flags = 1;
    TRawEntry patch = Stored("patch", "x");
    patch.flags = 0x20;
    TRawEntry bzip = Stored("bz", "x");
    bzip.method = 12;
    TRawEntry damaged = Deflated("bad", "some text to deflate, some text to deflate");
    damaged.stored[0] = static_cast<char>(0xFF);  // reserved block type
    TRawEntry truncated = Deflated("cut", std::string(3000, 'q') + "end");
    truncated.stored.resize(truncated.stored.size() / 2);
    std::string zip = BuildArchive({encrypted, patch, bzip, damaged});
    EXPECT_EQ(ErrorOf(zip, "enc"), "Cannot unzip item \"enc\" : encryption is not supported.");
    EXPECT_EQ(ErrorOf(zip, "patch"), "Cannot unzip item \"patch\" : Patch sets are not supported.");
    EXPECT_EQ(ErrorOf(zip, "bz"), "Unsupported compression format 12");
    std::string out;
    EXPECT_THROW(UnzipToStream(zip, "bad", out), EDecompressionError);
    EXPECT_TRUE(out.empty());
    EXPECT_THROW(UnzipToStream(BuildArchive({truncated}), "cut", out), EDecompressionError);

    TRawEnd split;
    split.onDisk = 0;
    EXPECT_EQ(ErrorOf(BuildArchive({Stored("a", "b")}, split), "a"),
              "A central directory split over multiple disks is unsupported.");
    TRawEnd many;
    many.zip64 = true;
    many.zip64Count = 3000000000ull;
    EXPECT_EQ(ErrorOf(BuildArchive({Stored("a", "b")}, many), "a"),
              "Encountered 3000000000 file entries; maximum supported is 2147483647.");
    TRawEnd far;
    far.zip64 = true;
    far.zip64Offset = 0x8000000000000000ull;
    EXPECT_EQ(ErrorOf(BuildArchive({Stored("a", "b")}, far), "a"),
              "Position/offset 9223372036854775808 is larger than maximum supported 9223372036854775807.");
    TRawEnd wrongZip64;
    wrongZip64.zip64 = true;
    wrongZip64.zip64Offset = 1;
    EXPECT_EQ(ErrorOf(BuildArchive({Stored("a", "b")}, wrongZip64), "a"), "Corrupt ZIP file.");
    // A central header whose signature is wrong, and offsets pointing outside the archive.
    std::string badHeader = BuildArchive({Stored("a", "b")});
    badHeader[32] = 'X';
    EXPECT_EQ(ErrorOf(badHeader, "a"), "Corrupt ZIP file.");
    TRawEntry outside = Stored("a", "b");
    outside.offset = 5000;
    EXPECT_EQ(ErrorOf(BuildArchive({outside}), "a"), "Corrupt ZIP file.");
    TRawEntry longStored = Stored("a", "b");
    longStored.localCompressed = 100000;
    EXPECT_EQ(ErrorOf(BuildArchive({longStored}), "a"), "Corrupt ZIP file.");
}

TEST(ZipReader, DirectoryEntriesCountAsFoundWithoutData) {
    TRawEntry dir = Stored("xl/", "");
    dir.external = 0x41ED0000;  // Unix directory
    TRawEntry link = Stored("lnk", "target");
    link.external = 0xA1FF0000;  // Unix symbolic link
    std::string zip = BuildArchive({dir, link});
    std::string out;
    EXPECT_TRUE(UnzipToStream(zip, "xl/", out));
    EXPECT_TRUE(UnzipToStream(zip, "lnk", out));
    EXPECT_TRUE(out.empty());
}

}  // namespace

namespace {

// Everything a TZipEntryReader gives when asked for at most `piece` bytes at a time, or its error.
std::string ReadInPieces(const std::string& zip, const std::string& name, size_t piece) {
    try {
        TZipEntryReader reader(zip, name);
        if (!reader.Found()) return "(not found)";
        std::string out;
        while (reader.ReadMore(out, piece)) {
        }
        return out;
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

}  // namespace

TEST(ZipReader, EntriesReadPieceByPieceLikeWhole) {
    std::mt19937 random(7);
    std::string big;
    for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + random() % 5);
    TRawEntry badCrc = Deflated("bad", big);
    badCrc.crc = badCrc.localCrc = 0x12345678;
    TRawEntry cut = Deflated("cut", big);
    cut.stored.resize(cut.stored.size() / 2);
    cut.compressed = cut.localCompressed = static_cast<uint32_t>(cut.stored.size());
    TRawEntry storedBadCrc = Stored("storedbad", "plain");
    storedBadCrc.crc = storedBadCrc.localCrc = 1;
    // Two entries of one name are read one after the other, like UnzipFile does.
    const std::string zip = BuildArchive({Deflated("a.xml", big), Stored("B.XML", "stored"), Deflated("b.xml", "deflated"),
                                          Stored("empty", ""), badCrc, cut, storedBadCrc});
    for (size_t piece : {size_t(1), size_t(1000), size_t(1) << 20}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(ReadInPieces(zip, "a.xml", piece), big);
        EXPECT_EQ(ReadInPieces(zip, "b.xml", piece), "storeddeflated");
        EXPECT_EQ(ReadInPieces(zip, "empty", piece), "");
        EXPECT_EQ(ReadInPieces(zip, "none", piece), "(not found)");
        EXPECT_EQ(ReadInPieces(zip, "storedbad", piece), "plain");
        for (const char* name : {"bad", "cut"}) EXPECT_EQ(ReadInPieces(zip, name, piece), "error: " + ErrorOf(zip, name));
    }
}

TEST(ZipReader, DeflatedEntriesMustInflateToTheirDeclaredSize) {
    const std::string text = "contact;contact;contact;contact;contact;contact;contact";
    struct TCase {
        const char* what;
        int64_t sizeChange;
        const char* error;  // nullptr: the text comes back
    };
    const TCase cases[] = {
        {"honest size", 0, nullptr},
        {"one byte more declared than inflated", 1, "Corrupt ZIP file."},
        {"one byte fewer declared than inflated", -1, "Corrupt ZIP file."},
        {"nothing declared", -static_cast<int64_t>(text.size()), "Corrupt ZIP file."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRawEntry e = Deflated("part.xml", text);
        e.size = e.localSize = static_cast<uint32_t>(static_cast<int64_t>(text.size()) + c.sizeChange);
        const std::string zip = BuildArchive({e, Stored("after", "bytes that follow the entry")});
        const std::string expected = c.error ? std::string(c.error) : text;
        EXPECT_EQ(c.error ? ErrorOf(zip, "part.xml") : Extract(zip, "part.xml"), expected);
        for (size_t piece : {size_t(1), size_t(7), size_t(1) << 16})
            EXPECT_EQ(ReadInPieces(zip, "part.xml", piece), c.error ? "error: " + expected : expected) << piece;
    }
}

TEST(ZipReader, HugeClaimsAtBombRatiosAreRefusedBeforeInflating) {
    // Neither entry holds valid deflate data: an attempt to inflate would fail differently.
    struct TCase {
        const char* what;
        uint64_t declared;
        size_t compressed;
    };
    const TCase cases[] = {
        {"300 MB from 2 MB: over 256 MB at 150 times", 300ull << 20, 2u << 20},
        {"300 MB from 1 KB: beyond what deflate can expand", 300ull << 20, 1024},
        {"5 GB from 4 MB through a ZIP64 size", 5ull << 30, 4u << 20},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TRawEntry e;
        e.name = "xl/worksheets/sheet1.xml";
        e.method = 8;
        e.stored = std::string(c.compressed, '\0');
        e.crc = e.localCrc = 1;
        e.compressed = e.localCompressed = static_cast<uint32_t>(c.compressed);
        e.size = e.localSize = c.declared >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(c.declared);
        if (c.declared >= 0xFFFFFFFFu) {
            std::string block;
            Put16(block, 0x0001);
            Put16(block, 28);
            Put64(block, c.declared);
            Put64(block, 0);
            Put64(block, 0);
            Put32(block, 0);
            e.localExtra = e.centralExtra = block;
        }
        const std::string zip = BuildArchive({e});
        EXPECT_EQ(ErrorOf(zip, e.name), "Corrupt ZIP file.");
        EXPECT_EQ(ReadInPieces(zip, e.name, 1 << 16), "error: Corrupt ZIP file.");
    }
    // A large but plausible ratio is inflated as usual.
    const std::string zeros(1 << 20, '\0');
    EXPECT_EQ(Extract(BuildArchive({Deflated("zeros", zeros)}), "zeros"), zeros);
}

TEST(ZipReader, EntriesSharingTheirBytesMakeTheArchiveCorrupt) {
    const std::string text(2000, 'k');
    struct TCase {
        const char* what;
        std::vector<TRawEntry> entries;
        bool corrupt;
    };
    TRawEntry sameHeader = Deflated("b.xml", text);
    sameHeader.offset = 0;  // the first entry's local header
    TRawEntry quoting = Stored("a.xml", text);
    // Its stored data reaches over the whole next entry (local header, name and byte).
    quoting.compressed = quoting.localCompressed = quoting.size = quoting.localSize = 2000 + 30 + 5 + 1;
    TRawEntry emptyA = Stored("a/", ""), emptyB = Stored("b/", "");
    const std::vector<TCase> cases = {
        {"two entries, one local header", {Deflated("a.xml", text), sameHeader}, true},
        {"an entry whose data runs over the next one", {quoting, Stored("b.xml", "x")}, true},
        {"adjacent entries", {Deflated("a.xml", text), Stored("b.xml", "x"), Deflated("c.xml", text)}, false},
        {"empty entries side by side", {emptyA, emptyB, Stored("b.xml", "x")}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = BuildArchive(c.entries);
        EXPECT_EQ(ErrorOf(zip, "b.xml"), c.corrupt ? "Corrupt ZIP file." : "(no error)");
        TStreamUnzipper unzipper(zip);
        if (c.corrupt) {
            EXPECT_THROW(unzipper.Examine(), EZipError);
        } else {
            EXPECT_NO_THROW(unzipper.Examine());
        }
    }
}

TEST(ZipReader, BackslashesInNamesCountAsSlashes) {
    const std::string zip = BuildArchive({Stored("xl\\worksheets\\Sheet1.xml", "sheet"), Deflated("xl/workbook.xml", "book")});
    EXPECT_EQ(Extract(zip, "xl/worksheets/sheet1.xml"), "sheet");
    EXPECT_EQ(Extract(zip, "xl\\workbook.xml"), "book");
    EXPECT_TRUE(ZipHasEntry(zip, "XL/WORKSHEETS/SHEET1.XML"));
    EXPECT_FALSE(ZipHasEntry(zip, "xl/worksheets"));
    EXPECT_EQ(ReadInPieces(zip, "xl/worksheets/sheet1.xml", 2), "sheet");
    EXPECT_TRUE(ZipEntryNamesMatch("a\\B/c", "A/b\\C"));
    EXPECT_FALSE(ZipEntryNamesMatch("a/b", "ab"));
}

// Reading an entry of a mapped archive gives the pages read past back to the system: a second
// reader of the same entries, and the bytes around them, still find them as they were.
TEST(ZipReader, MappedArchivePagesGivenBackStayReadable) {
    std::string noise(24 << 20, '\0');  // past the step at which pages are given back
    std::mt19937 rng(11);
    for (char& c : noise) c = static_cast<char>(rng());
    ScratchDir dir;
    const std::string path = dir.File("mapped.zip");
    std::ofstream(path, std::ios::binary) << BuildArchive({Deflated("deflated", noise), Stored("stored", noise)});
    const TMappedFile mapped(path);
    ASSERT_TRUE(mapped.Mapped());
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name : {"deflated", "stored"}) {
            SCOPED_TRACE(name);
            TZipEntryReader reader(mapped.View(), name);
            reader.SetArchiveMapped(true);
            std::string out;
            while (reader.ReadMore(out, size_t(1) << 20)) {
            }
            EXPECT_TRUE(out == noise);  // 24 MB are not worth printing
        }
    }
}
