// Writes the text cells listed in a file as an XLSX workbook with one sheet "Contacts".
// Input lines: row TAB column TAB text, where the text has \n, \t and \\ escaped.
// Usage: xlsx_openpyxl_sample CELLS OUTPUT.xlsx
#include <fstream>
#include <iostream>
#include <string>

#include "tests/workbook_file.h"
#include "formats/register_formats.h"
#include "workbook/workbook.h"
#include "workbook/worksheet.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xlsx_openpyxl_sample CELLS OUTPUT.xlsx\n";
        return 2;
    }
    RegisterSpreadFormats();
    TsWorkbook wb;
    TsWorksheet* ws = wb.AddWorksheet("Contacts", false);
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
        ws->WriteText(static_cast<uint32_t>(std::stoul(line.substr(0, a))),
                      static_cast<uint32_t>(std::stoul(line.substr(a + 1, b - a - 1))), text);
    }
    try {
        WriteWorkbookFile(wb, argv[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
