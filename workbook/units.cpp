#include "workbook/units.h"

#include "base/errors.h"

namespace {

// One unit in millimetres.
double ToMillimetres(double value, TsSizeUnits unit, double fontSize) {
    switch (unit) {
        case suChars: return PtsToMM(value * fontSize * 0.5484375);
        case suLines: return PtsToMM((value + 0.3) * fontSize);
        case suMillimeters: return value;
        case suCentimeters: return value * 10.0;
        case suPoints: return PtsToMM(value);
        case suInches: return value * 25.4;
    }
    throw EWorkbookError("Unit not supported.");
}

double FromMillimetres(double mm, TsSizeUnits unit, double fontSize) {
    switch (unit) {
        case suChars: return MMToPts(mm) / (fontSize * 0.5484375);
        case suLines: return MMToPts(mm) / fontSize - 0.3;
        case suMillimeters: return mm;
        case suCentimeters: return mm / 10.0;
        case suPoints: return MMToPts(mm);
        case suInches: return mm / 25.4;
    }
    throw EWorkbookError("Unit not supported.");
}

}  // namespace

double ConvertSizeUnits(double value, TsSizeUnits from, TsSizeUnits to, double defaultFontSize) {
    if (from > suInches || to > suInches) throw EWorkbookError("Unit not supported.");
    if (from == to) return value;
    return FromMillimetres(ToMillimetres(value, from, defaultFontSize), to, defaultFontSize);
}
