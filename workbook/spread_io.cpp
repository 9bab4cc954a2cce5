// Reading whole workbooks through the format registry.
#include <exception>
#include <new>

#include "base/errors.h"
#include "workbook/spread_reader.h"
#include "workbook/workbook.h"

TsSpreadFormatIDArray TsWorkbook::GetFormatFromFileHeader(std::string_view data) {
    // BIFF8 is asked first; the move to the front is permanent.
    const TsSpreadFormatIDArray candidates = GetSpreadFormats({sfidBIFF8});
    TsSpreadFormatIDArray result;
    for (TsSpreadFormatID id : candidates) {
        const TsSpreadReaderClass* cls = GetSpreadReaderClass(id);
        if (cls != nullptr && cls->CheckFileFormat && cls->CheckFileFormat(data)) result.push_back(id);
    }
    return result;
}

namespace {

// Not a spreadsheet when no reader found a reason; else a damaged one, or what the reader's error says.
EWorkbookReadError NotValidSpreadsheet(const std::string& fileName, const std::string& reason,
                                       TErrorKind kind = TErrorKind::General) {
    if (kind == TErrorKind::General) kind = reason.empty() ? TErrorKind::NotSpreadsheet : TErrorKind::Damaged;
    return EWorkbookReadError("\"" + fileName + "\" is not a valid spreadsheet file" +
                                  (reason.empty() ? std::string() : ": " + reason),
                              kind);
}

}  // namespace

// When no reader succeeds, the message says why the first of them (the one the file most looks
// like) refused it; a file some reader found locked is reported as locked rather than as broken.
// Running out of memory is no judgement on the file: it ends the reading at once.
void TsWorkbook::ReadFromStream(std::string_view data, const std::string& fileName) {
    TsSpreadFormatIDArray ids = GetFormatFromFileHeader(data);
    const std::string ext = LowerCaseExtension(fileName);
    for (size_t i = 0; i < ids.size(); ++i)
        if (LowerCaseExtension(GetSpreadFormatExt(ids[i])) == ext) std::swap(ids[0], ids[i]);

    bool encrypted = false;
    TErrorKind kind = TErrorKind::General;
    std::string reason;
    for (TsSpreadFormatID id : ids) {
        try {
            FFileName = fileName;
            ReadWithFormat(data, id);
            return;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const EFileEncrypted&) {
            encrypted = true;
        } catch (const Exception& e) {
            if (reason.empty()) {
                reason = e.what();
                kind = e.Kind();
            }
        } catch (const std::exception& e) {
            if (reason.empty()) reason = e.what();
        }
    }
    Clear();
    if (encrypted) throw EFileEncrypted();
    throw NotValidSpreadsheet(fileName, reason, kind);
}

bool TsWorkbook::ReadMoreRows(bool dropStored) {
    if (!FSheetRows) return false;
    try {
        if (FSheetRows->ReadMore(dropStored)) return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        Clear();
        if (FFileName.empty()) throw;
        // Only the XLSX reader reads rows on, and it is the one reader that takes a ZIP package:
        // its reason is the one a whole read with detection gives.
        const std::string reason = e.what();
        const auto* raised = dynamic_cast<const Exception*>(&e);
        throw NotValidSpreadsheet(FFileName, reason, raised != nullptr ? raised->Kind() : TErrorKind::General);
    }
    FSheetRows.reset();
    return false;
}

void TsWorkbook::ReadAllRows() {
    while (ReadMoreRows(false)) {
    }
}

void TsWorkbook::ReadFromStream(std::string_view data, TsSpreadFormatID formatID) {
    FFileName.clear();
    ReadWithFormat(data, formatID);
}

void TsWorkbook::ReadWithFormat(std::string_view data, TsSpreadFormatID formatID) {
    const TsSpreadReaderClass* cls = GetSpreadReaderClass(formatID);
    std::unique_ptr<TsCustomSpreadReader> reader = cls != nullptr ? cls->Create(*this) : nullptr;
    if (!reader)
        throw EWorkbookReadError("Tried to read a spreadsheet using an unsupported format",
                                 TErrorKind::NotSpreadsheet);

    // Clearing first means an earlier failed attempt leaves nothing behind.
    Clear();
    try {
        reader->ReadFromStream(data);
        UpdateCaches();
        const int count = GetWorksheetCount();
        if (FRequest.Sheet >= 0 && count > 0 && !FSheetRows)
            FSheetRows = std::make_unique<TsStoredRows>(*GetWorksheetByIndex(FRequest.Sheet < count ? FRequest.Sheet : 0));
        FFormatID = formatID;
    } catch (...) {
        Clear();
        throw;
    }
}
