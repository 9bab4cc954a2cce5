#include "formats/xls/biff8_reader.h"

#include <algorithm>

#include "formats/xls/byte_source.h"
#include "formats/xls/ole_storage.h"
#include "formats/xls/ole_virtual_layer.h"
#include "workbook/charset.h"
#include "workbook/errors.h"
#include "workbook/workbook.h"

namespace {

const char* const kContinueExpected = "[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found.";
const char* const kRStringContinue = "[TsSpreadBIFF8Reader.ReadWideString] Expected CONTINUE record not found.";
const char* const kSSTContinue = "[TsSpreadBIFF8Reader.ReadSST] Expected CONTINUE record not found.";

// UTF-16 code units to UTF-8, a chunk at a time: a high surrogate at the end of a chunk waits in
// `pending` for the low surrogate that may start the next one. An unpaired surrogate becomes
// U+FFFD.
void AppendUtf16Units(const unsigned char* bytes, uint32_t n, char16_t& pending, std::string& out) {
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t u = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (pending != 0) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(pending) - 0xD800) << 10) + (u - 0xDC00));
                pending = 0;
                continue;
            }
            AppendUtf8(out, 0xFFFD);
            pending = 0;
        }
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            pending = u;
        } else {
            AppendUtf8(out, u);  // a lone low surrogate becomes U+FFFD
        }
    }
}

// One-byte characters (the low bytes of UTF-16 units, i.e. Latin-1) to UTF-8.
void AppendLatin1(const unsigned char* bytes, uint32_t n, std::string& out) {
    uint32_t i = 0;
    while (i < n) {
        uint32_t ascii = i;
        while (ascii < n && bytes[ascii] < 0x80) ++ascii;
        out.append(reinterpret_cast<const char*>(bytes) + i, ascii - i);
        for (i = ascii; i < n && bytes[i] >= 0x80; ++i) {
            out.push_back(static_cast<char>(0xC0 | (bytes[i] >> 6)));
            out.push_back(static_cast<char>(0x80 | (bytes[i] & 0x3F)));
        }
    }
}

// Whether the compound document holds the named root stream (case-insensitive lookup).
bool HasStream(const TByteSource& source, const std::string& path) {
    TVirtualLayer_OLE layer(source);
    layer.Initialize();
    return layer.GetStreamSID(path) != kSectFree;
}

}  // namespace

bool TsSpreadBIFF8Reader::CheckFileFormat(std::string_view data) {
    if (!HasCompoundSignature(data)) return false;
    TMemorySource source(data);
    TVirtualLayer_OLE layer(source);
    layer.Initialize();
    return layer.FileExists("/Workbook") || layer.GetStreamSID("/EncryptedPackage") != kSectFree;
}

void TsSpreadBIFF8Reader::ReadFromStream(std::string_view data, const std::string&, TsStreamParams) {
    TMemorySource source(data);
    if (HasStream(source, "/EncryptedPackage")) RaiseEncrypted();
    std::string copy;
    InternalReadFromStream(TOLEStorage::ReadOLEStreamPieces(source, "Workbook", copy));
}

void TsSpreadBIFF8Reader::HandleRecord(uint16_t id, bool globals) {
    if (globals) {
        switch (id) {
            case biff::FILEPASS: DecryptAfterFilePass(TBiffCipherLayout::bclBiff8); break;
            case biff::DATEMODE: ReadDateMode(); break;
            case biff::FONT: ReadFont(); break;
            case biff::CODEPAGE: ReadCodePage(); break;
            case biff::BOUNDSHEET: ReadBoundsheet(); break;
            case biff::XF: ReadXF(); break;
            case biff::SST: ReadSST(); break;
            case biff::FORMAT: ReadFormat(); break;
            default: break;
        }
        return;
    }
    switch (id) {
        case biff::FORMULA: ReadFormula(); break;
        case biff::COLINFO: ReadColInfo(); break;
        case biff::MULRK: ReadMulRKValues(); break;
        case biff::MULBLANK: ReadMulBlank(); break;
        case biff::RSTRING: ReadRString(); break;
        case biff::LABELSST: ReadLabelSST(); break;
        case biff::BLANK: ReadBlank(); break;
        case biff::NUMBER: ReadNumber(); break;
        case biff::LABEL: ReadLabel(); break;
        case biff::BOOLERR: ReadBool(); break;
        case biff::STRING: SetPendingFormulaText(ReadString16bitLen()); break;
        case biff::ROW: ReadRowInfo(); break;
        case biff::RK: ReadRKValue(); break;
        case biff::DEFCOLWIDTH: ReadDefColWidth(); break;
        default: break;
    }
}

// Option byte: bit 0 = two-byte characters, bit 2 = phonetic block, bit 3 = formatting runs.
// A string that goes on in a CONTINUE record starts there with a new option byte, so it may switch
// between one- and two-byte characters. Runs and phonetic data may cross record boundaries too.
void TsSpreadBIFF8Reader::ReadWideString(uint32_t count, TsRichTextParams* runs, std::string& out,
                                         bool withExtras, const char* continueMessage) {
    if (continueMessage == nullptr) continueMessage = kContinueExpected;
    uint8_t option = ReadByte();
    uint16_t runCount = 0;
    uint32_t phoneticSize = 0;
    if (withExtras) {
        if (option & 0x08) runCount = ReadWord();
        if (option & 0x04) phoneticSize = ReadDWord();
    }
    uint32_t remaining = count;
    char16_t pending = 0;  // a high surrogate waiting for its low half
    for (;;) {
        const int64_t left = BytesLeft() > 0 ? BytesLeft() : 0;
        if (option & 0x01) {
            uint32_t n = static_cast<uint32_t>(std::min<int64_t>(remaining, left / 2));
            std::string_view bytes = ReadBytes(static_cast<size_t>(n) * 2);
            AppendUtf16Units(reinterpret_cast<const unsigned char*>(bytes.data()), n, pending, out);
            remaining -= n;
        } else {
            uint32_t n = static_cast<uint32_t>(std::min<int64_t>(remaining, left));
            std::string_view bytes = ReadBytes(n);
            if (pending != 0 && n > 0) {
                AppendUtf8(out, 0xFFFD);
                pending = 0;
            }
            AppendLatin1(reinterpret_cast<const unsigned char*>(bytes.data()), n, out);
            remaining -= n;
        }
        if (remaining == 0) break;
        NextContinueRecord(continueMessage);
        if (BytesLeft() > 0) option = ReadByte();
    }
    if (pending != 0) AppendUtf8(out, 0xFFFD);
    if (runCount > 0 && runs != nullptr) runs->reserve(runCount);
    for (uint16_t i = 0; i < runCount; ++i) {
        if (BytesLeft() <= 0) NextContinueRecord(continueMessage);
        uint16_t first = ReadWord();
        uint16_t font = ReadWord();
        if (runs != nullptr) {
            TsRichTextParam run;
            run.FirstIndex = first + 1;
            run.FontIndex = WorkbookFontIndex(font);
            run.HyperlinkIndex = -1;
            runs->push_back(run);
        }
    }
    while (phoneticSize > 0) {
        if (BytesLeft() <= 0) NextContinueRecord(continueMessage);
        uint32_t n = static_cast<uint32_t>(std::min<int64_t>(phoneticSize, BytesLeft()));
        Skip(n);
        phoneticSize -= n;
    }
}

std::string TsSpreadBIFF8Reader::ReadString(uint32_t count, TsRichTextParams* runs) {
    std::string out;
    out.reserve(count);
    ReadWideString(count, runs, out);
    return out;
}

std::string TsSpreadBIFF8Reader::ReadString8bitLen() {
    uint8_t count = ReadByte();
    return ReadString(count, nullptr);
}

std::string TsSpreadBIFF8Reader::ReadString16bitLen(TsRichTextParams* runs) {
    uint16_t count = ReadWord();
    return ReadString(count, runs);
}

void TsSpreadBIFF8Reader::ReadBoundsheet() {
    ReadDWord();  // stream position (sheets are matched to substreams by order)
    uint8_t visibility = ReadByte();
    ReadByte();   // sheet type
    std::string name = ReadString8bitLen();
    AddSheet(name, visibility != 0);
}

// The table holds the strings that are present, whatever its counts declare: strings are read
// until the SST record and its CONTINUE records are used up. A string cut off by the end of the
// table is dropped. A count that disagrees with the strings found gives a line in the error log.
void TsSpreadBIFF8Reader::ReadSST() {
    if (FSSTRead) return;  // only the first shared string table counts
    FSSTRead = true;
    ReadDWord();  // total number of references
    const uint32_t declared = ReadDWord();
    const size_t left = FSize - std::min(FPos, FSize);
    FSSTStart.reserve(std::min<uint64_t>(declared, left / 3) + 1);
    FSSTText.reserve(left);
    for (;;) {
        const size_t textSize = FSSTText.size();
        try {
            // A string never starts inside the previous record's last bytes: it begins in a CONTINUE.
            if (BytesLeft() <= 0) {
                NextContinueRecord(kSSTContinue);
                continue;
            }
            uint16_t count = ReadWord();
            TsRichTextParams runs;
            if (count == 0) {
                ReadByte();  // the option byte of an empty string
            } else {
                ReadWideString(count, &runs, FSSTText);
            }
            FSSTStart.push_back(FSSTText.size());
            if (!runs.empty()) FSSTRuns.emplace(static_cast<uint32_t>(SSTCount() - 1), std::move(runs));
        } catch (const EMissingContinue&) {
            FSSTText.resize(textSize);
            break;
        } catch (const ERecordTooShort&) {
            FSSTText.resize(textSize);
            break;
        }
    }
    if (SSTCount() != declared)
        Warn("The shared string table declares " + std::to_string(declared) + " strings but holds " +
             std::to_string(SSTCount()) + ".");
    FSSTText.shrink_to_fit();
}

void TsSpreadBIFF8Reader::ReadLabelSST() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    uint32_t index = ReadDWord();
    TCell* cell = FWorksheet->AddCell(row, col);
    if (index >= SSTCount()) {
        // One bad cell never refuses the workbook: it stays empty.
        Warn("Error reading " + CellName(row, col) + ": shared string " + std::to_string(index) +
             " does not exist (the table holds " + std::to_string(SSTCount()) + "); the cell is left empty.");
        ApplyCellFormatting(cell, xf);
        return;
    }
    const std::string_view text(FSSTText.data() + FSSTStart[index], FSSTStart[index + 1] - FSSTStart[index]);
    if (FSSTRuns.empty()) {
        FWorksheet->WriteText(cell, text);
    } else {
        auto runs = FSSTRuns.find(index);
        FWorksheet->WriteText(cell, text, runs != FSSTRuns.end() ? runs->second : TsRichTextParams{});
    }
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF8Reader::ReadLabel() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    TsRichTextParams runs;
    std::string text = ReadString16bitLen(&runs);
    TCell* cell = FWorksheet->AddCell(row, col);
    FWorksheet->WriteText(cell, text, runs);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF8Reader::ReadRString() {
    uint32_t row, col, xf;
    ReadRowColXF(row, col, xf);
    uint16_t count = ReadWord();
    std::string text;
    text.reserve(count);
    ReadWideString(count, nullptr, text, false, kRStringContinue);
    TsRichTextParams runs;
    uint16_t runCount = ReadWord();
    for (uint16_t i = 0; i < runCount; ++i) {
        uint16_t first = ReadWord();
        uint16_t font = ReadWord();
        runs.push_back(TsRichTextParam{first + 1, WorkbookFontIndex(font), -1});
    }
    TCell* cell = FWorksheet->AddCell(row, col);
    FWorksheet->WriteText(cell, text, runs);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF8Reader::ReadFont() {
    TsFont font = ReadFontFields();
    font.FontName = ReadString8bitLen();
    AddFileFont(std::move(font));
}

void TsSpreadBIFF8Reader::ReadFormat() {
    uint16_t index = ReadWord();
    if (index == 0) return;
    StoreNumFormat(index, ReadString16bitLen());
}

void TsSpreadBIFF8Reader::ReadXF() {
    uint16_t font = ReadWord();
    uint16_t format = ReadWord();
    AddXF(font, format);
}
