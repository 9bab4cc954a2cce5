#pragma once
// Registers the Excel 2003 XML reader ("Excel XP/2003 XML": .xml) with the format registry.
void RegisterExcelXmlFormats();
