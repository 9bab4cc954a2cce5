// Workbooks encrypted with the password spreadsheet programs use when there is no opening password
// read exactly like their plain originals; another password, a FILEPASS this reader cannot use and
// a second FILEPASS all leave the workbook "File is encrypted.".
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "formats/xls/biff_decrypt.h"
#include "formats/xls/byte_source.h"
#include "formats/xls/ole_storage.h"
#include "tests/workbook_file.h"
#include "tests/xls/xls_test_support.h"

using namespace xlstest;

namespace {

uint16_t Get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

std::string Fixture(const std::string& relative) { return std::string(TESSARO_FIXTURES) + "/" + relative; }

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string RootStream(const std::string& file, const std::string& name) {
    const std::string bytes = FileBytes(file);
    TOLEDocument document;
    TOLEStorage::ReadOLEStream(TMemorySource(bytes), document, name);
    return document.Stream;
}

// Every sheet (name, hidden) and every cell as its text, one line each.
std::vector<std::string> Contents(TsWorkbook& wb) {
    std::vector<std::string> lines;
    for (int i = 0; i < wb.GetWorksheetCount(); ++i) {
        TsWorksheet* sheet = wb.GetWorksheetByIndex(i);
        lines.push_back("sheet " + sheet->Name() + (sheet->IsHidden() ? " hidden" : ""));
        for (const TCell& cell : sheet->Cells())
            lines.push_back(std::to_string(cell.Row) + "," + std::to_string(cell.Col) + " " + sheet->ReadAsText(&cell));
    }
    return lines;
}


struct TRecord {
    uint16_t Id;
    std::string Data;
};

std::vector<TRecord> Records(const std::string& stream) {
    std::vector<TRecord> out;
    for (size_t pos = 0; pos + 4 <= stream.size();) {
        const size_t size = Get16(stream, pos + 2);
        out.push_back({Get16(stream, pos), stream.substr(pos + 4, size)});
        pos += 4 + size;
    }
    return out;
}

}  // namespace

// The published hash of "password" (as sheet protection records show it).
TEST(BiffDecryption, XorVerifierMatchesThePublishedValue) { EXPECT_EQ(XorPasswordVerifier("password"), 0x83AF); }

TEST(BiffDecryption, DefaultPasswordWorkbooksReadLikeTheirPlainOriginals) {
    struct {
        const char* encrypted;
        const char* plain;
        TsSpreadFormatID format;
    } cases[] = {
        {"sheets/libreoffice_contacts_biff8_xor.xls", "sheets/libreoffice_contacts_biff8.xls", sfidBIFF8},
        {"sheets/libreoffice_contacts_biff8_rc4.xls", "sheets/libreoffice_contacts_biff8.xls", sfidBIFF8},
        {"sheets/libreoffice_contacts_biff8_cryptoapi.xls", "sheets/libreoffice_contacts_biff8.xls", sfidBIFF8},
        {"sheets/gnumeric_contacts_biff5_xor.xls", "xls/biff5_gnumeric_cp1251.xls", sfidBIFF5},
    };
    RegisterSpreadFormats();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encrypted);
        TsWorkbook plain, decrypted;
        ReadWorkbookFile(plain, Fixture(c.plain));
        ReadWorkbookFile(decrypted, Fixture(c.encrypted));
        EXPECT_EQ(decrypted.FormatID(), c.format);
        const std::vector<std::string> want = Contents(plain);
        ASSERT_GE(want.size(), 30u);  // three sheets, their cells
        EXPECT_EQ(Contents(decrypted), want);
    }
}

// Byte for byte: the decrypted stream is the original one with FILEPASS added, and BOUNDSHEET's
// stream positions (kept in the clear) lead to the sheets' BOF records.
TEST(BiffDecryption, DecryptedStreamsHoldTheOriginalRecords) {
    struct {
        const char* encrypted;
        const char* plain;
        const char* stream;
        TBiffCipherLayout layout;
    } cases[] = {
        {"sheets/libreoffice_contacts_biff8_xor.xls", "sheets/libreoffice_contacts_biff8.xls", "Workbook",
         TBiffCipherLayout::bclBiff8},
        {"sheets/libreoffice_contacts_biff8_rc4.xls", "sheets/libreoffice_contacts_biff8.xls", "Workbook",
         TBiffCipherLayout::bclBiff8},
        {"sheets/libreoffice_contacts_biff8_cryptoapi.xls", "sheets/libreoffice_contacts_biff8.xls", "Workbook",
         TBiffCipherLayout::bclBiff8},
        {"sheets/gnumeric_contacts_biff5_xor.xls", "xls/biff5_gnumeric_cp1251.xls", "Book", TBiffCipherLayout::bclBiff5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encrypted);
        std::string stream = RootStream(Fixture(c.encrypted), c.stream);
        const size_t filePass = 4 + Get16(stream, 2);
        ASSERT_TRUE(DecryptWithDefaultPassword(stream, filePass, c.layout));
        std::vector<TRecord> got = Records(stream);
        ASSERT_GT(got.size(), 1u);
        EXPECT_EQ(got[1].Id, 0x002F);
        got.erase(got.begin() + 1);
        const std::vector<TRecord> want = Records(RootStream(Fixture(c.plain), c.stream));
        ASSERT_EQ(got.size(), want.size());
        int sheets = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            ASSERT_EQ(got[i].Id, want[i].Id);
            // Stream positions moved with FILEPASS: INDEX, EXTSST, BOUNDSHEET's first 4 bytes.
            if (want[i].Id == 0x020B || want[i].Id == 0x00FF) continue;
            if (want[i].Id == 0x0085) {
                ++sheets;
                EXPECT_EQ(Get16(stream, cfbtest::Get32(got[i].Data, 0)), 0x0809);
                EXPECT_EQ(got[i].Data.substr(4), want[i].Data.substr(4));
                continue;
            }
            EXPECT_EQ(got[i].Data, want[i].Data);
        }
        EXPECT_EQ(sheets, 3);
    }
}

TEST(BiffDecryption, OtherPasswordsAndUnusableFilePassStayEncrypted) {
    using Edit = std::function<void(std::string& stream, size_t filePass)>;
    auto put16 = [](std::string& s, size_t at, uint16_t v) { cfbtest::Put16(s, at, v); };
    auto put32 = [](std::string& s, size_t at, uint32_t v) { cfbtest::Put32(s, at, v); };
    // Offsets below are from the FILEPASS record's header. CryptoAPI: the header's size at 14,
    // the header at 18 (key bits at 34), then salt size, salt, verifier, hash size, hash.
    auto capiVerifier = [](const std::string& s, size_t fp) { return fp + 18 + cfbtest::Get32(s, fp + 14); };
    const char* xor8 = "sheets/libreoffice_contacts_biff8_xor.xls";
    const char* rc4 = "sheets/libreoffice_contacts_biff8_rc4.xls";
    const char* capi = "sheets/libreoffice_contacts_biff8_cryptoapi.xls";
    const char* xor5 = "sheets/gnumeric_contacts_biff5_xor.xls";
    struct {
        const char* name;
        const char* file;
        Edit edit;
    } cases[] = {
        {"RC4, another password", "xls/rc4_other_password.xls", nullptr},
        {"XOR, wrong verifier", xor8, [](std::string& s, size_t fp) { s[fp + 8] ^= 1; }},
        {"BIFF5 XOR, wrong verifier", xor5, [](std::string& s, size_t fp) { s[fp + 6] ^= 1; }},
        {"RC4, wrong verifier", rc4, [](std::string& s, size_t fp) { s[fp + 26] ^= 1; }},
        {"CryptoAPI, wrong verifier hash", capi,
         [](std::string& s, size_t fp) { s[fp + 4 + Get16(s, fp + 2) - 1] ^= 1; }},
        {"unknown encryption type", rc4, [&](std::string& s, size_t fp) { put16(s, fp + 4, 2); }},
        {"unknown RC4 version", rc4, [&](std::string& s, size_t fp) { put16(s, fp + 8, 2); }},
        {"RC4 record one byte short", rc4, [&](std::string& s, size_t fp) { put16(s, fp + 2, 53); }},
        {"XOR record without verifier", xor8, [&](std::string& s, size_t fp) { put16(s, fp + 2, 4); }},
        {"BIFF5 XOR record cut", xor5, [&](std::string& s, size_t fp) { put16(s, fp + 2, 2); }},
        {"record past the stream", rc4, [&](std::string& s, size_t fp) { put16(s, fp + 2, 0xFFFF); }},
        {"CryptoAPI header past the record", capi,
         [&](std::string& s, size_t fp) { put32(s, fp + 14, 0xFFFFFFF0u); }},
        {"CryptoAPI AES", capi, [&](std::string& s, size_t fp) { put32(s, fp + 26, 0x660E); }},
        {"CryptoAPI odd key size", capi, [&](std::string& s, size_t fp) { put32(s, fp + 34, 41); }},
        {"CryptoAPI salt size", capi, [&](std::string& s, size_t fp) { put32(s, capiVerifier(s, fp), 15); }},
        {"CryptoAPI hash size", capi, [&](std::string& s, size_t fp) { put32(s, capiVerifier(s, fp) + 36, 16); }},
        {"a second FILEPASS", xor8,
         [](std::string& s, size_t fp) {
             const size_t size = 4 + Get16(s, fp + 2);
             s.insert(fp + size, s.substr(fp, size));
         }},
    };
    RegisterSpreadFormats();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool biff5 = std::string_view(c.file) == xor5;
        const std::string name = biff5 ? "Book" : "Workbook";
        std::string stream = RootStream(Fixture(c.file), name);
        const size_t filePass = 4 + Get16(stream, 2);  // right after the first BOF
        ASSERT_EQ(Get16(stream, filePass), 0x002F);
        if (c.edit) c.edit(stream, filePass);
        TsWorkbook wb;
        EXPECT_EQ(ErrorOf([&] { ReadBytes(wb, "locked.xls", CompoundFile(name, stream)); }), "File is encrypted.");
        if (std::string_view(c.name) != "a second FILEPASS") {
            std::string copy = stream;
            EXPECT_FALSE(DecryptWithDefaultPassword(
                copy, filePass, biff5 ? TBiffCipherLayout::bclBiff5 : TBiffCipherLayout::bclBiff8));
            EXPECT_EQ(copy, stream);
        }
    }
}
