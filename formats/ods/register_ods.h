#pragma once
// Registers the OpenDocument spreadsheet reader with the workbook's format registry.
void RegisterOdsFormats();
