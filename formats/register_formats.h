#pragma once
// Registers every spreadsheet reader and writer with the workbook's format registry.
// Safe to call more than once; only the first call registers.
void RegisterSpreadFormats();
