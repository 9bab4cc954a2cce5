#pragma once
// The records a column mapping is made of: header names and the map items that say which column
// fills which vCard property. core/records.h includes them for the conversion.
#include <cstdint>
#include <string>
#include <vector>

using TStringArray = std::vector<std::string>;

struct TVcfMapItem {
    int32_t ColumnIndex = 0;
    std::string PropName;
    std::string PropParams;
    bool Enabled = true;
    // One more parameter whose value comes from another column of the same row (for example the TYPE
    // of a telephone taken from its label column): written as ";ParamName=value" after PropParams when
    // ParamColumn >= 0 and the cell gives a value. For TYPE the cell's label is translated (Mobile ->
    // CELL, Work -> WORK, ...); any other name takes the cell's text.
    std::string ParamName;
    int32_t ParamColumn = -1;
    // A second column of the same row whose cell's label gives TYPE values too, translated the same
    // way (a main-flag column beside a type column: "да", "true", "1" -> PREF); -1 for none.
    int32_t TypeColumn = -1;
};
using TVcfMapArray = std::vector<TVcfMapItem>;
