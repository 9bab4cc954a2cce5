#pragma once
// Where the cards of a conversion go when they are not plain vCard 3.0 in one file: one file in
// another version, or one file per contact, in a folder or a .zip archive, each named from the
// contact's FN. Telephone numbers are put in international form on the way when asked.
//
// Everything is written as a whole or not at all: one file through a temporary file renamed over
// the target; a folder built as a temporary sibling folder renamed to the target at the end; a
// .zip built in memory and written like one file. A failure (a character Windows-1251 cannot hold,
// a full disk, a folder that cannot be created) leaves nothing behind.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/output_file.h"
#include "contacts/card.h"
#include "core/named_contacts.h"
#include "core/records.h"
#include "core/targets_check.h"
#include "core/vcard_out/phone_number.h"
#include "core/vcard_out/vcard_version.h"

// The file names of one folder or archive of cards.
class TCardFileNames {
public:
    // A name ending in ".vcf" for the card whose FN is `displayName`: characters no file system
    // takes (< > : " / \ | ? * and control characters) become '_'; dots and spaces at either end
    // go; a name Windows keeps for devices (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any
    // extension) gets a '_'; the stem is cut to kMaxStemBytes bytes, never inside a character; an
    // empty stem becomes "Contact <cardNumber>". A name already given (letter case aside, Cyrillic
    // included) is numbered: "Иван (2).vcf", "Иван (3).vcf".
    std::string Next(std::string_view displayName, int64_t cardNumber);

    static constexpr size_t kMaxStemBytes = 100;

private:
    std::unordered_set<std::string> used_;                // case-folded names
    std::unordered_map<std::string, int64_t> nextNumber_;  // case-folded stem -> next number to try
};

// The safe stem of a file name for `displayName` (see TCardFileNames::Next), without numbering
// and extension; empty when nothing is left.
std::string SafeFileStem(std::string_view displayName);

// Whether options ask for anything but plain vCard 3.0 cards in one file.
bool NeedsCardSink(const TConvertOptions& options);

class TCardFolder;

class TCardSink {
public:
    // Checks the target before anything is written: a folder target must not exist as a file, nor
    // as a folder holding anything.
    TCardSink(const std::string& outputPath, const TConvertOptions& options);
    ~TCardSink();
    TCardSink(const TCardSink&) = delete;
    TCardSink& operator=(const TCardSink&) = delete;

    // Writes one card, the contact of table row `row` (from 1), its telephone numbers first put in
    // international form when asked (in the card itself).
    void Add(TCard& card, int64_t row);
    // Puts the output in place; returns the warnings (telephone numbers left as they were, cards
    // and photos over the target program's limits, naming the first contacts that hold them).
    TStringArray Commit();

private:
    enum class TTarget : uint8_t { OneFile, Folder, Zip };

    void Write(std::string_view card, std::string_view displayName);

    std::string path_;
    TTarget target_;
    std::optional<TPhoneFormatter> phones_;
    TVcardWriter writer_;
    int64_t cards_ = 0;
    int64_t phonesKept_ = 0;
    TNamedContacts phonesKeptIn_;  // the contacts of those numbers
    TTargetCheck targetCheck_;     // the target program's limits
    TCard kept_;                   // a card without the photos the target refuses
    // For a target program: a Windows-1251 card's values that set cannot hold are written in UTF-8.
    bool utf8Fallback_ = false;
    TNamedContacts utf8WrittenIn_;
    std::string text_;         // a telephone number, the display name
    std::string formatted_;    // a telephone number in international form
    std::string encoded_;      // the card in the target version
    // One file.
    std::optional<TOutputFile> file_;
    std::string buffer_;
    // A folder or an archive.
    TCardFileNames names_;
    std::unique_ptr<TCardFolder> folder_;
    std::string zipData_;                                 // the cards of the archive, one after another
    std::vector<std::pair<std::string, size_t>> zipEntries_;  // name, end of its card in zipData_
};
