#pragma once
// The registry of spreadsheet file formats: each entry names the reader and the file extensions of
// one format. Reading a file asks every registered reader whether it accepts the
// content, orders the candidates by extension and tries them in turn (TsWorkbook::ReadFromStream).
//
// Formats are registered by one explicit call at start-up (RegisterSpreadFormats in
// formats/register_formats.cpp); nothing registers itself. The registry keeps the formats in their
// fixed candidate order whatever the order of registration: BIFF2, BIFF3, BIFF4, BIFF5, BIFF8, OOXML,
// ExcelXML, ODS, HTML.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TsWorkbook;
class TsCustomSpreadReader;

using TsSpreadFormatID = int32_t;
using TsSpreadFormatIDArray = std::vector<TsSpreadFormatID>;

constexpr TsSpreadFormatID sfidUnknown = -1;
constexpr TsSpreadFormatID sfidBIFF2 = 0;
constexpr TsSpreadFormatID sfidBIFF5 = 1;
constexpr TsSpreadFormatID sfidBIFF8 = 2;
constexpr TsSpreadFormatID sfidExcelXML = 3;
constexpr TsSpreadFormatID sfidOOXML = 4;
constexpr TsSpreadFormatID sfidODS = 5;
constexpr TsSpreadFormatID sfidHTML = 7;
constexpr TsSpreadFormatID sfidBIFF3 = 11;
constexpr TsSpreadFormatID sfidBIFF4 = 12;

// What the registry knows of a reader: how to create one, and the content check asked before
// any reader object exists (the whole file's bytes; answers whether the reader may understand it).
struct TsSpreadReaderClass {
    std::function<std::unique_ptr<TsCustomSpreadReader>(TsWorkbook&)> Create;
    std::function<bool(std::string_view data)> CheckFileFormat;
    explicit operator bool() const { return static_cast<bool>(Create); }
};

// The reader class of a TsCustomSpreadReader descendant R: R(TsWorkbook&) and the static
// R::CheckFileFormat(std::string_view).
template <class R>
TsSpreadReaderClass SpreadReaderClass() {
    TsSpreadReaderClass c;
    c.Create = [](TsWorkbook& wb) -> std::unique_ptr<TsCustomSpreadReader> { return std::make_unique<R>(wb); };
    c.CheckFileFormat = [](std::string_view data) { return R::CheckFileFormat(data); };
    return c;
}

// Adds a format. Raises Exception with
//   "[RegisterSpreadFormat] Spreadsheet format is already registered." for a duplicate ID (not 10),
//   "[RegisterSpreadFormat] File extensions needed for registering a file format." without extensions,
//   "[RegisterSpreadFormat] File format name is not specified." for an empty name or technical name.
// Extensions carry their leading dot; the first is the default extension. Returns the entry's ID.
TsSpreadFormatID RegisterSpreadFormat(TsSpreadFormatID id, TsSpreadReaderClass reader, const std::string& formatName, const std::string& technicalName,
                                      const std::vector<std::string>& extensions);

// Moves the priority IDs to the front (permanently; the first listed ends up first) and returns the
// IDs of all entries with a reader, in list order.
TsSpreadFormatIDArray GetSpreadFormats(const TsSpreadFormatIDArray& priority = {});
// IDs of the entries with a reader whose extensions include the file name's (lower-cased); with a
// priority ID other than -1 that entry is looked at first.
TsSpreadFormatIDArray GetSpreadFormatsFromFileName(const std::string& fileName, TsSpreadFormatID priority = -1);
std::string GetSpreadFormatExt(TsSpreadFormatID id);  // default extension, "" for an unknown ID
// nullptr when the ID is unknown or has no reader.
const TsSpreadReaderClass* GetSpreadReaderClass(TsSpreadFormatID id);
// The file name's extension from the last dot on, lower-cased ASCII ("" when there is none).
std::string LowerCaseExtension(const std::string& fileName);

// Empties the registry (tests register their own stand-in formats).
void ClearSpreadFormatRegistry();
