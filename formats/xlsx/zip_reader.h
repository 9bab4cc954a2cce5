#pragma once
// Reading ZIP archives held in memory: find one named entry and extract its bytes, or list the
// entries. Stored and deflated entries, ZIP64 records and the Info-ZIP Unicode Path field are read.
#include <string>
#include <string_view>

#include "formats/xlsx/zip_entry.h"

class TStreamUnzipper {
public:
    // The archive bytes are not copied and must outlive the unzipper. archiveName only appears in
    // the "Corrupt ZIP file" message (empty for an archive that is not a file).
    explicit TStreamUnzipper(std::string_view archive, std::string archiveName = "");

    // Appends the bytes of every entry whose name equals entryName (ASCII letters compared without
    // regard to case) to dest, in directory order. False, with dest untouched, when none matches.
    bool UnzipFile(std::string_view entryName, std::string& dest);

    // Reads the central directory into Entries without extracting anything.
    void Examine();
    TFullZipFileEntries Entries;

private:
    std::string_view FArchive;
    std::string FArchiveName;
};

// Extracts the entries named entryName from the archive into dest (see TStreamUnzipper::UnzipFile).
bool UnzipToStream(std::string_view archive, std::string_view entryName, std::string& dest);

// True when the archive has an entry of that name (compared like UnzipFile), without extracting it.
bool ZipHasEntry(std::string_view archive, std::string_view entryName);
