#pragma once
// Where a table starts: the records before its header row that are not the table (a title, a
// paragraph of notes, a report heading) are left out of CSV files and worksheets alike.
#include <cstddef>
#include <vector>

// How many of a table's first records are looked at for its start.
inline constexpr size_t kTableStartSearch = 20;

// The number of leading records that are not the table, given how many non-blank fields each of the
// first records holds (blank records already left out). A record with two or more fields among the
// first kTableStartSearch starts the table, and every record before it holding at most one field
// is not the table; a table whose first record has two or more fields, and a one-column table,
// start at their first record.
size_t LeadingNonTableRecords(const std::vector<size_t>& nonBlankFields);

// The same over records given as arrays of fields (strings or string views).
template <class Records>
size_t LeadingNonTableRecordsOf(const Records& records)
{
    std::vector<size_t> counts;
    for (const auto& record : records) {
        if (counts.size() >= kTableStartSearch)
            break;
        size_t count = 0;
        for (const auto& field : record) {
            bool blank = true;
            for (char c : field)
                if (static_cast<unsigned char>(c) > 32) {
                    blank = false;
                    break;
                }
            count += blank ? 0 : 1;
        }
        counts.push_back(count);
    }
    return LeadingNonTableRecords(counts);
}
