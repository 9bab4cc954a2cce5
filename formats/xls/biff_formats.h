#pragma once
// Registers the BIFF2, BIFF3, BIFF4, BIFF5 and BIFF8 readers ("Excel 2.1", "Excel 3.0", "Excel 4.0",
// "Excel 5", "Excel 97-2003", ".xls") with the workbook's format registry.
void RegisterBiffFormats();
