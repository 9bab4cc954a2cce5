// Writes the text cells listed in a file as an XLSX workbook with one sheet "Contacts", the way a
// conversion writes its table: the first row is the header row.
// Input lines: row TAB column TAB text, where the text has \n, \t and \\ escaped.
// Usage: xlsx_openpyxl_sample CELLS OUTPUT.xlsx
#include <fstream>
#include <iostream>
#include <string>

#include "tests/xlsx_table_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xlsx_openpyxl_sample CELLS OUTPUT.xlsx\n";
        return 2;
    }
    TStringMatrix grid;
    std::ifstream in(argv[1], std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        std::string raw = line.substr(b + 1), text;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                char c = raw[++i];
                text += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                text += raw[i];
            }
        }
        const size_t r = std::stoul(line.substr(0, a)), c = std::stoul(line.substr(a + 1, b - a - 1));
        if (grid.size() <= r) grid.resize(r + 1);
        if (grid[r].size() <= c) grid[r].resize(c + 1);
        grid[r][c] = text;
    }
    TTableData table;
    if (!grid.empty()) {
        table.Headers = grid.front();
        table.Rows.assign(grid.begin() + 1, grid.end());
    }
    try {
        WriteXlsxFile(table, argv[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
