#pragma once
// Registers the HTML table reader ("HTML": .html, .htm) with the format registry.
void RegisterHtmlFormats();
