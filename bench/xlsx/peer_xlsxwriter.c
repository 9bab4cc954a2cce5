/* Table (make_xlsx.py's TSV) -> XLSX with libxlsxwriter, every cell as text (shared strings).
 * Usage: peer_xlsxwriter INPUT.tsv OUTPUT.xlsx */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <xlsxwriter.h>

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    FILE *in = fopen(argv[1], "rb");
    if (!in) return 1;
    lxw_workbook *wb = workbook_new(argv[2]);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Contacts");
    char *line = NULL;
    size_t cap = 0;
    ssize_t len;
    lxw_row_t row = 0;
    char *field = NULL;
    size_t fieldCap = 0;
    while ((len = getline(&line, &cap, in)) > 0) {
        if (line[len - 1] == '\n') line[--len] = '\0';
        if ((size_t)len + 1 > fieldCap) {
            fieldCap = (size_t)len + 1;
            field = realloc(field, fieldCap);
        }
        lxw_col_t col = 0;
        size_t n = 0;
        for (ssize_t i = 0; i <= len; ++i) {
            char c = line[i];
            if (c == '\t' || c == '\0') {
                field[n] = '\0';
                if (n > 0) worksheet_write_string(ws, row, col, field, NULL);
                ++col;
                n = 0;
            } else if (c == '\\' && i + 1 < len) {
                c = line[++i];
                field[n++] = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            } else {
                field[n++] = c;
            }
        }
        ++row;
    }
    free(line);
    free(field);
    fclose(in);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
