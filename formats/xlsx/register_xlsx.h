#pragma once
// Registers the XLSX reader and writer ("Excel 2007+ XML": .xlsx, .xlsm) with the format registry.
void RegisterXlsxFormats();
