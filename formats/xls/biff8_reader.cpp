#include "formats/xls/biff8_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "formats/xls/byte_source.h"
#include "formats/xls/ole_virtual_layer.h"
#include "base/charset.h"
#include "base/errors.h"
#include "workbook/workbook.h"

namespace {

const char* const kContinueExpected = "a text goes on in a CONTINUE record that is not there";
const char* const kRStringContinue = "the formatting runs of a text go on in a CONTINUE record that is not there";
const char* const kSSTContinue = "the shared string table goes on in a CONTINUE record that is not there";

inline char* PutUtf8Of3(char* out, char32_t c) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return out + 3;
}

inline char* PutSurrogatePair(char* out, char16_t high, char16_t low) {
    const char32_t c = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return out + 4;
}

// UTF-16 code units to UTF-8 at `out`, which has room for three bytes per unit and three more;
// returns the end of what was written. A high surrogate at the end of the units waits in `pending` for the low
// surrogate that may start the next chunk (the string goes on in a CONTINUE record). An unpaired
// surrogate becomes U+FFFD.
char* PutUtf16Units(const unsigned char* bytes, uint32_t n, char16_t& pending, char* out) {
    const unsigned char* p = bytes;
    const unsigned char* const end = bytes + 2 * static_cast<size_t>(n);
    if (pending != 0 && p != end) {
        const char16_t u = static_cast<char16_t>(p[0] | (p[1] << 8));
        if (u >= 0xDC00 && u <= 0xDFFF) {
            out = PutSurrogatePair(out, pending, u);
            p += 2;
        } else {
            out = PutUtf8Of3(out, 0xFFFD);
        }
        pending = 0;
    }
    while (p != end) {
        const char16_t u = static_cast<char16_t>(p[0] | (p[1] << 8));
        p += 2;
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
            // Runs of ASCII, four units at a time.
            while (end - p >= 8) {
                uint64_t word;
                std::memcpy(&word, p, sizeof word);
                if (word & 0xFF80FF80FF80FF80ull) break;
                out[0] = static_cast<char>(p[0]);
                out[1] = static_cast<char>(p[2]);
                out[2] = static_cast<char>(p[4]);
                out[3] = static_cast<char>(p[6]);
                out += 4;
                p += 8;
            }
        } else if (u < 0x800) {
            out[0] = static_cast<char>(0xC0 | (u >> 6));
            out[1] = static_cast<char>(0x80 | (u & 0x3F));
            out += 2;
        } else if (u < 0xD800 || u > 0xDFFF) {
            out = PutUtf8Of3(out, u);
        } else if (u >= 0xDC00) {
            out = PutUtf8Of3(out, 0xFFFD);  // a low surrogate without its high half
        } else if (p == end) {
            pending = u;
        } else if (const char16_t low = static_cast<char16_t>(p[0] | (p[1] << 8)); low >= 0xDC00 && low <= 0xDFFF) {
            out = PutSurrogatePair(out, u, low);
            p += 2;
        } else {
            out = PutUtf8Of3(out, 0xFFFD);
        }
    }
    return out;
}

// One-byte characters (the low bytes of UTF-16 units, i.e. Latin-1) to UTF-8 at `out`, which has
// room for two bytes per character; returns the end of what was written.
char* PutLatin1(const unsigned char* bytes, uint32_t n, char* out) {
    uint32_t i = 0;
    while (i < n) {
        while (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            std::memcpy(out, &word, sizeof word);
            out += 8;
            i += 8;
        }
        if (i == n) break;
        const unsigned char b = bytes[i++];
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
        } else {
            out[0] = static_cast<char>(0xC0 | (b >> 6));
            out[1] = static_cast<char>(0x80 | (b & 0x3F));
            out += 2;
        }
    }
    return out;
}

// Appends what `put` writes into room for `room` bytes at the end of `out`.
template <class Put>
void AppendWritten(std::string& out, size_t room, Put put) {
    const size_t old = out.size();
    out.resize(old + room);
    char* end = put(out.data() + old);
    out.resize(static_cast<size_t>(end - out.data()));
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

void TsSpreadBIFF8Reader::ReadFromStream(std::string_view data) {
    if (HasStream(TMemorySource(data), "/EncryptedPackage")) RaiseEncrypted();
    TsSpreadBIFF58Reader::ReadFromStream(data);
}

void TsSpreadBIFF8Reader::HandleRecord(uint16_t id, bool globals) {
    if (!globals && id == biff::LABELSST) {
        ReadLabelSST();
    } else if (globals && id == biff::SST) {
        ReadSST();
    } else {
        TsSpreadBIFF58Reader::HandleRecord(id, globals);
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
            std::string_view bytes = FIn.ReadBytes(static_cast<size_t>(n) * 2);
            // Three bytes a unit, and three more for the U+FFFD of a high half that ended the
            // last chunk without its low half.
            AppendWritten(out, static_cast<size_t>(n) * 3 + 3, [&](char* dest) {
                return PutUtf16Units(reinterpret_cast<const unsigned char*>(bytes.data()), n, pending, dest);
            });
            remaining -= n;
        } else {
            uint32_t n = static_cast<uint32_t>(std::min<int64_t>(remaining, left));
            std::string_view bytes = FIn.ReadBytes(n);
            if (pending != 0 && n > 0) {
                AppendUtf8(out, 0xFFFD);
                pending = 0;
            }
            AppendWritten(out, static_cast<size_t>(n) * 2, [&](char* dest) {
                return PutLatin1(reinterpret_cast<const unsigned char*>(bytes.data()), n, dest);
            });
            remaining -= n;
        }
        if (remaining == 0) break;
        FIn.NextContinueRecord(continueMessage);
        if (BytesLeft() > 0) option = ReadByte();
    }
    if (pending != 0) AppendUtf8(out, 0xFFFD);
    if (runCount > 0 && runs != nullptr) runs->reserve(runCount);
    for (uint16_t i = 0; i < runCount; ++i) {
        if (BytesLeft() <= 0) FIn.NextContinueRecord(continueMessage);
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
        if (BytesLeft() <= 0) FIn.NextContinueRecord(continueMessage);
        uint32_t n = static_cast<uint32_t>(std::min<int64_t>(phoneticSize, BytesLeft()));
        FIn.Skip(n);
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

// The table holds the strings that are present, whatever its counts declare: strings are read
// until the SST record and its CONTINUE records are used up. A string cut off by the end of the
// table is dropped. A count that disagrees with the strings found gives a line in the error log.
// A preview notes where the strings start and reads them as its cells ask (ReadSSTUpTo).
void TsSpreadBIFF8Reader::ReadSST() {
    if (FSSTRead) return;  // only the first shared string table counts
    FSSTRead = true;
    ReadDWord();  // total number of references
    FSSTDeclared = ReadDWord();
    FSSTEnded = false;
    if (FWorkbook.Request().FirstRows != UNASSIGNED_INDEX) {
        FSSTAsNeeded = true;
        FSSTCursor = FIn.Mark();
        FSSTText->reserve(4096);
        // A preview of one sheet need not walk through the table's CONTINUE records.
        FGlobalsPaused = FWorkbook.Request().Sheet >= 0;
        return;
    }
    // The table's bytes bound its strings: a character takes at most two bytes of UTF-8 per byte
    // it takes in the file, and a string at least three bytes of the file.
    const size_t bytes = static_cast<size_t>(std::max<int64_t>(BytesLeft(), 0)) + FIn.ContinueBytesAhead();
    FSSTStart.reserve(std::min<uint64_t>(FSSTDeclared, bytes / 3) + 1);
    FSSTText->reserve(2 * bytes + 16);
    ReadSSTStrings(SIZE_MAX);
}

void TsSpreadBIFF8Reader::ReadSSTStrings(size_t count) {
    while (SSTCount() < count) {
        // A string never starts inside the previous record's last bytes: it begins in a CONTINUE.
        // The table ends where its records do.
        if (BytesLeft() <= 0) {
            if (FIn.ContinueFollows()) {
                FIn.NextContinueRecord(kSSTContinue);
                continue;
            }
            FSSTEnded = true;
            break;
        }
        const size_t textSize = FSSTText->size();
        try {
            uint16_t chars = ReadWord();
            TsRichTextParams runs;
            if (chars == 0) {
                ReadByte();  // the option byte of an empty string
            } else {
                // At most three bytes of UTF-8 a character, and three more while a chunk is decoded.
                if (FSSTAsNeeded) SSTRoom(3 * static_cast<size_t>(chars) + 6);
                ReadWideString(chars, &runs, *FSSTText);
            }
            FSSTStart.push_back(FSSTText->size());
            if (!runs.empty()) FSSTRuns.emplace(static_cast<uint32_t>(SSTCount() - 1), std::move(runs));
        } catch (const EMissingContinue&) {
            FSSTText->resize(textSize);  // a string cut off by the end of the table is dropped
            FSSTEnded = true;
            break;
        } catch (const ERecordTooShort&) {
            FSSTText->resize(textSize);
            FSSTEnded = true;
            break;
        }
    }
    if (FSSTEnded && SSTCount() != FSSTDeclared)
        Warn("The shared string table declares " + std::to_string(FSSTDeclared) + " strings but holds " +
             std::to_string(SSTCount()) + ".");
}

void TsSpreadBIFF8Reader::ReadSSTUpTo(uint32_t index) {
    const TBiffCursorMark cell = FIn.Mark();
    FIn.Restore(FSSTCursor);
    // A stream error here ends the read, as it ends a complete read at the table.
    ReadSSTStrings(static_cast<size_t>(index) + 1);
    FSSTCursor = FIn.Mark();
    FIn.Restore(cell);
}

void TsSpreadBIFF8Reader::SSTRoom(size_t bytes) {
    const std::string& text = *FSSTText;
    if (text.capacity() - text.size() >= bytes) return;
    auto larger = std::make_shared<std::string>();
    larger->reserve(std::max(2 * text.capacity(), text.size() + bytes));
    larger->append(text);
    FSSTText = std::move(larger);
    FSSTHolder = nullptr;
}

void TsSpreadBIFF8Reader::ReadLabelSST() {
    uint32_t row, col, xf, index;
    if (BytesLeft() >= 10) {
        // The whole record in one read.
        char tmp[10];
        const auto p = reinterpret_cast<const uint8_t*>(FIn.Fetch(10, tmp));
        row = static_cast<uint32_t>(p[0] | (p[1] << 8));
        col = static_cast<uint32_t>(p[2] | (p[3] << 8));
        xf = static_cast<uint32_t>(p[4] | (p[5] << 8));
        index = static_cast<uint32_t>(p[6]) | (static_cast<uint32_t>(p[7]) << 8) |
                (static_cast<uint32_t>(p[8]) << 16) | (static_cast<uint32_t>(p[9]) << 24);
    } else {
        ReadCellHeader(row, col, xf);
        index = ReadDWord();
    }
    TCell* cell = FWorksheet->AddCell(row, col);
    if (index >= SSTCount() && !FSSTEnded) {
        // A cell the sheet does not keep needs no text: it is not stored.
        if (!FWorksheet->KeepsRow(row)) {
            ApplyCellFormatting(cell, xf);
            return;
        }
        ReadSSTUpTo(index);
    }
    if (index >= SSTCount()) {
        // One bad cell never refuses the workbook: it stays empty.
        Warn("Error reading " + CellName(row, col) + ": shared string " + std::to_string(index) +
             " does not exist (the table holds " + std::to_string(SSTCount()) + "); the cell is left empty.");
        ApplyCellFormatting(cell, xf);
        return;
    }
    if (FSSTHolder != FWorksheet) {
        FWorksheet->HoldTexts(FSSTText);
        FSSTHolder = FWorksheet;
    }
    const std::string_view text(FSSTText->data() + FSSTStart[index], FSSTStart[index + 1] - FSSTStart[index]);
    const TsRichTextParams* runs = nullptr;
    if (!FSSTRuns.empty()) {
        auto found = FSSTRuns.find(index);
        if (found != FSSTRuns.end()) runs = &found->second;
    }
    FWorksheet->WriteHeldText(cell, text, runs);
    ApplyCellFormatting(cell, xf);
}

void TsSpreadBIFF8Reader::ReadRString() {
    const TCellAt at = ReadCellAt();
    const uint16_t count = ReadWord();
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
    PutText(at, text, runs);
}
