#pragma once
// A vCard file converted with its duplicates merged (core/duplicates.h): its cards are read back
// through its full table (the table's own round trip), merged, and written as cards when the output
// is a .vcf, a folder or an archive of one file per contact (the options' version, international
// numbers and file form apply), else as the table of the merged cards (the options' layout), by way
// of a temporary vCard file removed afterwards.
#include <string>

#include "core/records.h"

// Raises kNoContactsMessage when the file holds no card, before the output is put in place.
// Returns the warnings: the merge's, then those of the output.
TStringArray ConvertVcfMerged(const std::string& inputPath, const std::string& outputPath, const TConvertOptions& options);
// The same of a text that is not (or not only) one file's: the cards of several inputs joined.
struct TVcfSource;
TStringArray ConvertVcfSourceMerged(const TVcfSource& source, const std::string& outputPath,
                                    const TConvertOptions& options);
