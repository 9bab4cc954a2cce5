#include "core/csv/table_start.h"

size_t LeadingNonTableRecords(const std::vector<size_t>& nonBlankFields)
{
    const size_t searched = nonBlankFields.size() < kTableStartSearch ? nonBlankFields.size() : kTableStartSearch;
    for (size_t i = 0; i < searched; ++i)
        if (nonBlankFields[i] >= 2)
            return i;
    return 0;
}
