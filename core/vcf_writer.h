#pragma once
// The vCard writer: one vCard 3.0 per data row of a table, properties taken from the mapping.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/records.h"

// Loads the whole table of `inputPath` (CSV, or a workbook sheet) and writes one card per data row
// to `outputPath`. Raises "В исходной таблице нет данных для конвертации" when there is no data row
// and "Не задан маппинг полей для экспорта в VCF" when the mapping is empty, before any output.
// The mapping is options.MapItems, or, when mapRule is given, its answer for the headers a
// preview of the file shows (see ConvertFileWithMapRule). Returns the warnings of the read.
TStringArray WriteVcfFile(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options,
                          const TVcfMapRule& mapRule = TVcfMapRule());

// NAME[;PARAMS]:ESCAPED-VALUE, the name trimmed and upper-cased, the parameters trimmed.
std::string BuildVcfLine(std::string_view name, std::string_view params, std::string_view value);

// Backslash, ';' and ',' get a backslash; every line break (CR LF, LF or CR) becomes "\n".
std::string EscapeVcfValue(std::string_view value);
void AppendEscapedVcfValue(std::string& out, std::string_view value);

// The first mapped cell with a value, else the first cell with a value, else "Contact <p+1>".
std::string MakeDisplayName(const TStringArray& row, const TVcfMapArray& items, int64_t rowIndex);

// Appends the cards of the given rows to `out` (exposed so any table source can share the writer).
class TVcfCardWriter {
public:
    explicit TVcfCardWriter(const TVcfMapArray& items);
    void AppendCard(std::string& out, const TStringArray& row, int64_t rowIndex) const;
    void AppendCard(std::string& out, const std::vector<std::string_view>& row, int64_t rowIndex) const;

private:
    template <class Row>
    void AppendCardOf(std::string& out, const Row& row, int64_t rowIndex) const;

    struct Item {
        int64_t column;
        std::string head;  // "NAME;PARAMS:" or "NAME:"
        bool isFn;
    };
    const TVcfMapArray& items_;
    std::vector<Item> prepared_;
};
