// The text of a cell as the converter shows it.
#include "workbook/cell_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "workbook/number_text.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

std::string GetErrorValueStr(TsErrorValue value) {
    switch (value) {
        case errOK: return "";
        case errEmptyIntersection: return "#NULL!";
        case errDivideByZero: return "#DIV/0!";
        case errWrongType: return "#VALUE!";
        case errIllegalRef: return "#REF!";
        case errWrongName: return "#NAME?";
        case errOverflow: return "#NUM!";
        case errArgError: return "#N/A";
        case errFormulaNotSupported: return "<FMLA?>";
    }
    return "#UNKNOWN!";
}

std::string GetBoolValueStr(bool value) { return value ? "TRUE" : "FALSE"; }

std::string TsWorksheet::ReadAsText(uint32_t row, uint32_t col) const {
    const TCell* cell = FindCell(row, col);
    if (cell == nullptr) return std::string();
    return ReadAsText(cell, FWorkbook->FormatSettings);
}

std::string TsWorksheet::ReadAsText(const TCell* cell) const {
    if (cell == nullptr) return std::string();
    return ReadAsText(cell, FWorkbook->FormatSettings);
}

std::string TsWorksheet::ReadAsText(const TCell* cell, const TFormatSettings& settings) const {
    if (cell == nullptr) return std::string();
    // Only the cell's own format counts; row and column formats are not consulted.
    const TsCellFormat* fmt = FWorkbook->GetPointerToCellFormat(cell->FormatIndex);
    const TsNumFormatParams* params = FWorkbook->GetNumberFormat(fmt->NumberFormatIndex);
    std::string result;
    switch (cell->ContentKind) {
        case ckNumber: result = ConvertFloatToStr(cell->NumberValue, params, settings); break;
        case ckText: result.assign(cell->TextData, cell->TextLength); break;
        case ckDateTime:
            result = params != nullptr ? ConvertFloatToStr(cell->DateTimeValue, params, settings)
                                       : DateTimeToStrWithoutFormat(cell->DateTimeValue, settings);
            break;
        case ckBool: result = GetBoolValueStr(cell->BoolValue); break;
        case ckError: result = GetErrorValueStr(cell->ErrorValue); break;
        case ckEmpty:
        case ckFormula: break;
    }
    if (result.empty() && (cell->Flags & cflHyperlink)) {
        if (const TsHyperlink* link = FindHyperlink(cell)) result = link->Target;
    }
    return result;
}

namespace {

// A number written with the settings' decimal separator (surrounding blanks allowed); NaN when the
// text is not a number.
double TextToNumber(std::string_view text, const TFormatSettings& settings) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    std::string s(text.substr(b, e - b));
    if (s.empty()) return std::numeric_limits<double>::quiet_NaN();
    if (settings.DecimalSeparator != ".") {
        const size_t pos = s.find(settings.DecimalSeparator);
        if (pos != std::string::npos) s.replace(pos, settings.DecimalSeparator.size(), ".");
    }
    size_t start = (s[0] == '+') ? 1 : 0;
    if (start < s.size() && !(std::isdigit(static_cast<unsigned char>(s[start])) || s[start] == '.' ||
                              (s[start] == '-' && start == 0)))
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

}  // namespace

double TsWorksheet::ReadAsNumber(const TCell* cell) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (cell == nullptr) return nan;
    switch (cell->ContentKind) {
        case ckNumber: return cell->NumberValue;
        case ckDateTime: return cell->DateTimeValue;
        case ckText: return TextToNumber(cell->TextValue(), FWorkbook->FormatSettings);
        case ckBool: return cell->BoolValue ? 1.0 : 0.0;
        default: return nan;
    }
}
