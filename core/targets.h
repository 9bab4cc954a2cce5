#pragma once
// What each program a user puts contacts into needs of the output: one row of rules per program
// (targets.cpp, with where each rule comes from), read by the converter's --for and by the window's
// "Для:" selector. A target sets the options of both directions: the cards written for table input
// and the table written for vCard input; a program that reads only one of them leaves the other as
// it is.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/records.h"

struct TTargetRule {
    TTargetProgram Program;
    std::string_view Name;   // the converter's --for value: "iphone"
    std::string_view Title;  // what the window shows: "iPhone / iCloud"
    // Cards, for table input: written at all (the program imports vCard files), their version, one
    // file per contact, the 3.0 form.
    bool Cards;
    TVcardVersion Version;
    bool OneFilePerContact;
    TVcardTargetForm Form;
    // A table, for vCard input: written at all (the program imports tables), its layout, delimiter,
    // UTF-8 byte order mark, CR LF line ends.
    bool Table;
    TVcfTableLayout Layout;
    char Delimiter;
    bool Bom;
    bool CrLf;
    // What the program refuses, checked with a warning (0 / empty: no limit): the bytes of one card,
    // the bytes of one photo, the photo formats it shows ('|'-separated, as TYPE names them).
    size_t MaxCardBytes;
    size_t MaxPhotoBytes;
    std::string_view PhotoFormats;
};

// The window's last choice of "Для:": no target, the options as the user sets them.
inline constexpr std::string_view kOtherTargetTitle = "Другое";

// Every target, in the order the window lists them.
std::span<const TTargetRule> TargetRules();

// The rule of a --for value (ASCII case aside); null when none has that name.
const TTargetRule* FindTargetRule(std::string_view name);
// The rule of a program; null for Other.
const TTargetRule* TargetRuleOf(TTargetProgram program);

// Sets the options the target needs (both directions) and returns, in Russian, what it set for the
// output that is written: cards when writesCards (table input), else a table. The options set after
// it (the user's own) stay as they are set.
std::string ApplyTarget(const TTargetRule& rule, TConvertOptions& options, bool writesCards);

// The Russian line telling what the options write for the target, the target's checks included:
// "Для iPhone / iCloud: vCard 3.0, …". After ApplyTarget alone, what the target set; after options
// given besides it, what is written.
std::string TargetDescription(const TTargetRule& rule, const TConvertOptions& options, bool writesCards);
