#pragma once
// Units in which column widths and row heights are given.
#include <cstdint>

enum TsSizeUnits : uint8_t { suChars, suLines, suMillimeters, suCentimeters, suPoints, suInches };

// Converts a size between units; characters and lines depend on the default font size in points.
// A unit outside the six raises EWorkbookError "Unit not supported.".
double ConvertSizeUnits(double value, TsSizeUnits from, TsSizeUnits to, double defaultFontSize);

// Points to millimetres and back (25.4 / 72).
inline double PtsToMM(double pts) { return pts * 0.35277777777777775; }
inline double MMToPts(double mm) { return mm / 0.35277777777777775; }
