// Reading and writing whole workbooks through the format registry.
#include <exception>
#include <filesystem>
#include <new>

#include "workbook/errors.h"
#include "workbook/file_bytes.h"
#include "workbook/spread_reader.h"
#include "workbook/spread_writer.h"
#include "workbook/workbook.h"

namespace {

const char* const kEncrypted = "File is encrypted.";

bool FileExists(const std::string& fileName) {
    std::error_code ec;
    return std::filesystem::exists(fileName, ec) && !std::filesystem::is_directory(fileName, ec);
}

[[noreturn]] void RaiseNotFound(const std::string& fileName) {
    throw EWorkbookReadError("File \"" + fileName + "\" not found.");
}

}  // namespace

TsSpreadFormatIDArray TsWorkbook::GetFormatFromFileHeader(std::string_view data) {
    // BIFF8 is asked first; the move to the front is permanent.
    const TsSpreadFormatIDArray candidates = GetSpreadFormats(faRead, {sfidBIFF8});
    TsSpreadFormatIDArray result;
    for (TsSpreadFormatID id : candidates) {
        const TsSpreadReaderClass* cls = GetSpreadReaderClass(id);
        if (cls != nullptr && cls->CheckFileFormat && cls->CheckFileFormat(data)) result.push_back(id);
    }
    return result;
}

TsSpreadFormatIDArray TsWorkbook::GetFormatFromFileHeader(const std::string& fileName) {
    const TFileBytes data = LoadFileBytes(fileName);
    return GetFormatFromFileHeader(std::string_view(data));
}

void TsWorkbook::ReadFromFile(const std::string& fileName, const std::string& password, TsStreamParams params) {
    if (!FileExists(fileName)) RaiseNotFound(fileName);
    const TFileBytes data = LoadFileBytes(fileName);
    ReadWithDetection(data, fileName, password, params);
}

void TsWorkbook::ReadFromFile(const std::string& fileName, TsSpreadFormatID formatID, const std::string& password,
                              TsStreamParams params) {
    if (!FileExists(fileName)) RaiseNotFound(fileName);
    if (formatID == sfidUnknown) {
        ReadFromFile(fileName, password, params);
        return;
    }
    if (GetSpreadReaderClass(formatID) == nullptr)
        throw EWorkbookReadError("Tried to read a spreadsheet using an unsupported format");
    const TFileBytes data = LoadFileBytes(fileName);
    FFileName = fileName;
    ReadWithFormat(data, formatID, password, params);
}

void TsWorkbook::ReadFromStream(std::string_view data, TsSpreadFormatID formatID, const std::string& password,
                                TsStreamParams params) {
    if (formatID == sfidUnknown) {
        ReadWithDetection(data, FFileName, password, params);
        return;
    }
    ReadWithFormat(data, formatID, password, params);
}

void TsWorkbook::ReadFromStream(std::string_view data, const std::string& fileName, const std::string& password,
                                TsStreamParams params) {
    ReadWithDetection(data, fileName, password, params);
}

// Detection: the readers that accept the content, the one whose default extension is the file's
// moved to the front, then each in turn until one reads the file. A reader's failure is not
// reported (the next one may succeed), except that a file some reader found encrypted is reported
// as encrypted rather than as broken, and running out of memory is no judgement on the file: it
// ends the reading at once.
void TsWorkbook::ReadWithDetection(std::string_view data, const std::string& fileName, const std::string& password,
                                   TsStreamParams params) {
    TsSpreadFormatIDArray ids = GetFormatFromFileHeader(data);
    const std::string ext = LowerCaseExtension(fileName);
    for (size_t i = 0; i < ids.size(); ++i)
        if (LowerCaseExtension(GetSpreadFormatExt(ids[i])) == ext) std::swap(ids[0], ids[i]);

    bool encrypted = false;
    for (TsSpreadFormatID id : ids) {
        try {
            FFileName = fileName;
            ReadWithFormat(data, id, password, params);
            return;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            if (std::string_view(e.what()) == kEncrypted) encrypted = true;
        }
    }
    Clear();
    if (encrypted) throw EWorkbookReadError(kEncrypted);
    throw EWorkbookReadError("\"" + fileName + "\" is not a valid spreadsheet file");
}

void TsWorkbook::ReadWithFormat(std::string_view data, TsSpreadFormatID formatID, const std::string& password,
                                TsStreamParams params) {
    const TsSpreadReaderClass* cls = GetSpreadReaderClass(formatID);
    std::unique_ptr<TsCustomSpreadReader> reader = cls != nullptr ? cls->Create(*this) : nullptr;
    if (!reader) throw EWorkbookReadError("Tried to read a spreadsheet using an unsupported format");

    // Clearing first means an earlier failed attempt leaves nothing behind.
    PrepareBeforeReading();
    FState = rwsReading;
    ++FLockCount;
    try {
        reader->ReadFromStream(data, password, params);
        UpdateCaches();
        FFormatID = formatID;
    } catch (...) {
        FState = rwsIdle;
        --FLockCount;
        Clear();
        throw;
    }
    FState = rwsIdle;
    --FLockCount;
}

TsSpreadFormatID TsWorkbook::GetWriteFormatFromFileName(const std::string& fileName) {
    const std::string ext = LowerCaseExtension(fileName);
    const TsSpreadFormatIDArray ids =
        GetSpreadFormatsFromFileName(faWrite, fileName, ext == ".xls" ? sfidBIFF8 : sfidUnknown);
    if (ids.empty())
        throw EWorkbookWriteError("Attempting to save a spreadsheet by extension, but the extension " + ext +
                                  " is not valid.");
    return ids.front();
}

void TsWorkbook::WriteToFile(const std::string& fileName, bool overwrite, TsStreamParams params) {
    WriteToFile(fileName, GetWriteFormatFromFileName(fileName), overwrite, params);
}

void TsWorkbook::WriteToFile(const std::string& fileName, TsSpreadFormatID formatID, bool overwrite,
                             TsStreamParams params) {
    const TsSpreadWriterClass* cls = GetSpreadWriterClass(formatID);
    std::unique_ptr<TsCustomSpreadWriter> writer = cls != nullptr ? cls->Create(*this) : nullptr;
    if (!writer) throw EWorkbookWriteError("Tried to write a spreadsheet using an unsupported format");
    FFileName = fileName;
    FFormatID = formatID;
    PrepareBeforeSaving();
    writer->CheckLimitations();
    FState = rwsWriting;
    try {
        writer->WriteToFile(fileName, overwrite, params);
    } catch (...) {
        FState = rwsIdle;
        throw;
    }
    FState = rwsIdle;
}

void TsWorkbook::WriteToStream(std::string& out, TsSpreadFormatID formatID, TsStreamParams params) {
    const TsSpreadWriterClass* cls = GetSpreadWriterClass(formatID);
    std::unique_ptr<TsCustomSpreadWriter> writer = cls != nullptr ? cls->Create(*this) : nullptr;
    if (!writer) throw EWorkbookWriteError("Tried to write a spreadsheet using an unsupported format");
    FFormatID = formatID;
    PrepareBeforeSaving();
    writer->CheckLimitations();
    FState = rwsWriting;
    out.clear();
    try {
        writer->WriteToStream(out, params);
    } catch (...) {
        FState = rwsIdle;
        out.clear();
        throw;
    }
    FState = rwsIdle;
}
