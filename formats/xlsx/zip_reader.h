#pragma once
// Reading ZIP archives held in memory: find one named entry and extract its bytes, or list the
// entries. Stored and deflated entries, ZIP64 records and the Info-ZIP Unicode Path field are read.
#include <functional>
#include <string>
#include <string_view>

#include "formats/xlsx/zip_entry.h"

// Entries are found by name: ASCII letters compare without regard to case, and a backslash counts as
// a slash (some writers store "xl\workbook.xml"). Failures raise EZipError; a deflated entry must
// inflate to exactly its declared size, an entry declaring more than 256 MB at over 100 times its
// compressed size is refused unread, and entries sharing their bytes make the archive corrupt.
bool ZipEntryNamesMatch(std::string_view a, std::string_view b);

class TStreamUnzipper {
public:
    // The archive bytes are not copied and must outlive the unzipper. archiveName only appears in
    // the "Corrupt ZIP file" message (empty for an archive that is not a file).
    explicit TStreamUnzipper(std::string_view archive, std::string archiveName = "");

    // Appends the bytes of every entry whose name matches entryName (ZipEntryNamesMatch) to dest, in
    // directory order. False, with dest untouched, when none matches.
    bool UnzipFile(std::string_view entryName, std::string& dest);

    // Reads the central directory into Entries without extracting anything.
    void Examine();
    // Extracts the entries `want` takes, in directory order, in one reading of the directory: each
    // is handed to `take` with its bytes in a buffer reused from entry to entry.
    void ExtractEach(const std::function<bool(const TFullZipFileEntry&)>& want,
                     const std::function<void(const TFullZipFileEntry&, std::string&)>& take);
    TFullZipFileEntries Entries;

private:
    std::string_view FArchive;
    std::string FArchiveName;
};

// Reads the bytes of the entries named entryName (compared like UnzipFile, in directory order) piece
// by piece, so a large entry never has to be held whole. Each entry's CRC is checked when its last
// byte has been read; failures raise the same errors as UnzipFile.
class TZipEntryReader {
public:
    TZipEntryReader(std::string_view archive, std::string_view entryName);
    ~TZipEntryReader();
    TZipEntryReader(const TZipEntryReader&) = delete;
    TZipEntryReader& operator=(const TZipEntryReader&) = delete;

    bool Found() const { return !FEntries.empty(); }
    // The inflated size the directory declares for the entries (a deflated entry must keep to it).
    uint64_t DeclaredSize() const;
    // Appends up to maxBytes (at least 1) further bytes to dest; false once everything was read.
    bool ReadMore(std::string& dest, size_t maxBytes);
    // Writes up to size (at least 1) further bytes to out; returns how many, 0 once everything was read.
    size_t Read(char* out, size_t size);
    // The archive is a read-only file mapping: the pages of an entry's data are given back to the
    // system once read past (GiveBackMappedPages), so that a long read does not hold the file.
    void SetArchiveMapped(bool mapped) { FArchiveMapped = mapped; }

private:
    bool OpenNext();  // positions on the next entry with data; false after the last
    void CloseEntry();

    std::string_view FArchive;
    TFullZipFileEntries FEntries;
    size_t FNext = 0;           // the next entry to open
    bool FOpen = false;         // an entry is being read
    bool FDeflated = false;
    std::string FName;
    std::string_view FInput;    // the entry's data: stored bytes or the deflate stream
    size_t FInputPos = 0;
    bool FArchiveMapped = false;
    size_t FGivenBack = 0;      // FInput's bytes before this were given back
    uint32_t FExpectedCrc = 0;
    uint32_t FCrc = 0;
    uint64_t FRemaining = 0;    // bytes a deflated entry still declares
    void* FStream = nullptr;    // the z_stream of a deflated entry
};

// Extracts the entries named entryName from the archive into dest (see TStreamUnzipper::UnzipFile).
bool UnzipToStream(std::string_view archive, std::string_view entryName, std::string& dest);

// True when the archive has an entry of that name (compared like UnzipFile), without extracting it.
bool ZipHasEntry(std::string_view archive, std::string_view entryName);
