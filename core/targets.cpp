#include "core/targets.h"

#include "base/ascii_case.h"
#include "core/tables/import_layouts.h"

namespace {

constexpr TVcardTargetForm kPlain30{};
constexpr size_t kKiB = 1024;

// clang-format off
constexpr TTargetRule kTargetRules[] = {
// iPhone and iCloud. Apple Support, "iCloud Contacts limits": a contact card at most 256 KB, its photo
// at most 224 KB; iCloud.com imports vCard files (vCard 3.0, as the iPhone exports them: 2.1 cards lose
// their non-ASCII text), UTF-8 without a byte order mark. The iPhone's Contacts name a label of its
// own with itemN.X-ABLabel in the value's group (the iPhone's own export); its photos are JPEG, PNG,
// GIF or BMP. It imports no table.
{TTargetProgram::IPhone, "iphone", "iPhone / iCloud",
    true, TVcardVersion::V30, false, {false, false, true, false},
    false, TVcfTableLayout::Property, ';', false, false,
    256 * kKiB, 224 * kKiB, "JPEG|PNG|GIF|BMP"},
// Android (AOSP Contacts and Samsung). The AOSP vCard importer (com.android.vcard) reads 2.1 and 3.0
// and no 4.0; 3.0 keeps commas and semicolons of a value as they are, which 2.1 readers there show with
// their backslashes. RFC 2426 lines end with CR LF, and the 2.1 rule of an empty line after base64 data
// keeps older Samsung readers from taking the next line for more of the photo. It imports no table.
{TTargetProgram::Android, "android", "Android",
    true, TVcardVersion::V30, false, {true, false, false, true},
    false, TVcfTableLayout::Property, ';', false, false,
    0, 0, ""},
// Google Contacts. Google Contacts Help, "Import contacts": vCard files and a CSV file in Google's own
// layout (the "Google CSV" export: Name, Given Name, …, Group Membership, E-mail 1 - Type, E-mail 1 -
// Value, Phone 1 - Type, …), comma-separated UTF-8.
{TTargetProgram::Google, "google", "Google Контакты",
    true, TVcardVersion::V30, false, kPlain30,
    true, TVcfTableLayout::Google, ',', false, false,
    0, 0, ""},
// Outlook for Windows. Microsoft Support, "Import contacts to Outlook": a .vcf file gives one contact
// (the first card of the file), so each card gets a file of its own; a value without an explicit
// CHARSET is read in the system's ANSI code page (Cyrillic becomes mojibake), so every non-ASCII value
// names CHARSET=UTF-8; Windows line ends. Its CSV import ("Create or edit .csv files to import into
// Outlook") reads Outlook's own English header row, comma-separated, CR LF, and Cyrillic only from a
// file with a UTF-8 byte order mark.
{TTargetProgram::Outlook, "outlook", "Outlook",
    true, TVcardVersion::V30, true, {true, true, false, false},
    true, TVcfTableLayout::Outlook, ',', true, true,
    0, 0, ""},
// Thunderbird. Mozilla Support, "Import contacts": vCard files (3.0 and 4.0) and a CSV file with the
// header row of Thunderbird's own export (First Name, Last Name, Display Name, Nickname, Primary Email,
// …, Birth Year, Birth Month, Birth Day, …), comma-separated; a UTF-8 byte order mark makes its import
// read the file as UTF-8 whatever the system's code page.
{TTargetProgram::Thunderbird, "thunderbird", "Thunderbird",
    true, TVcardVersion::V30, false, kPlain30,
    true, TVcfTableLayout::Thunderbird, ',', true, false,
    0, 0, ""},
// Excel. Microsoft Support, "Opening CSV UTF-8 files correctly in Excel": without a UTF-8 byte order
// mark a CSV file is read in the system's code page; a Russian Windows separates list items with ';'
// (its list separator), which is what Excel splits a CSV file at. Windows line ends. (An XLSX output,
// chosen by the file name, needs none of it.) Excel reads no vCard file.
{TTargetProgram::Excel, "excel", "Excel",
    false, TVcardVersion::V30, false, kPlain30,
    true, TVcfTableLayout::Property, ';', true, true,
    0, 0, ""},
};
// clang-format on

std::string_view LayoutText(TVcfTableLayout layout) {
    switch (layout) {
        case TVcfTableLayout::Google: return "таблица в раскладке Google CSV";
        case TVcfTableLayout::Outlook: return "таблица в раскладке Outlook (английские заголовки)";
        case TVcfTableLayout::Thunderbird: return "таблица в раскладке Thunderbird";
        case TVcfTableLayout::Full: return "полная таблица";
        case TVcfTableLayout::Property: break;
    }
    return "таблица по свойствам";
}

std::string DelimiterText(char delimiter) {
    if (delimiter == ',') return "разделитель «,»";
    if (delimiter == '\t') return "разделитель табуляция";
    return std::string("разделитель «") + delimiter + "»";
}

std::string_view VersionText(TVcardVersion version) {
    switch (version) {
        case TVcardVersion::V21: return "vCard 2.1";
        case TVcardVersion::V40: return "vCard 4.0";
        case TVcardVersion::V30: break;
    }
    return "vCard 3.0";
}

std::string SizeText(size_t bytes) { return std::to_string(bytes / kKiB) + " КБ"; }

}  // namespace

std::span<const TTargetRule> TargetRules() { return kTargetRules; }

const TTargetRule* FindTargetRule(std::string_view name) {
    for (const TTargetRule& rule : kTargetRules)
        if (AsciiEqualsIgnoreCase(rule.Name, name)) return &rule;
    return nullptr;
}

const TTargetRule* TargetRuleOf(TTargetProgram program) {
    for (const TTargetRule& rule : kTargetRules)
        if (rule.Program == program) return &rule;
    return nullptr;
}

std::string ApplyTarget(const TTargetRule& rule, TConvertOptions& options, bool writesCards) {
    options.Target = rule.Program;
    if (rule.Cards) {
        options.VcardVersion = rule.Version;
        options.VcardCharset = TVcardCharset::Utf8;
        options.OneFilePerContact = rule.OneFilePerContact;
        options.VcardForm = rule.Form;
    }
    if (rule.Table) {
        options.VcfTable = rule.Layout;
        options.CsvDelimiter = rule.Delimiter;
        options.CsvBom = rule.Bom;
        options.CsvCrLf = rule.CrLf;
    }
    return TargetDescription(rule, options, writesCards);
}

std::string TargetDescription(const TTargetRule& rule, const TConvertOptions& options, bool writesCards) {
    std::string text = "Для " + std::string(rule.Title) + ": ";
    if (writesCards && !rule.Cards) return text + "программа не читает карточки vCard, параметры карточек не изменены";
    if (!writesCards && !rule.Table) return text + "программа не читает таблицы, параметры таблицы не изменены";
    if (writesCards) {
        text += std::string(VersionText(options.VcardVersion));
        text += options.VcardVersion == TVcardVersion::V21 && options.VcardCharset == TVcardCharset::Windows1251
                    ? ", Windows-1251"
                    : ", UTF-8";
        if (options.OneFilePerContact) text += ", каждый контакт в своём файле";
        if (options.VcardVersion == TVcardVersion::V30) {
            const TVcardTargetForm& form = options.VcardForm;
            if (form.ExplicitCharset) text += ", CHARSET=UTF-8 у каждого значения не латиницей";
            if (form.CrLf) text += ", концы строк CR LF";
            if (form.Base64BlankLine) text += ", пустая строка после фото";
            if (form.LabelGroups) text += ", свои подписи значений в itemN.X-ABLabel";
        }
        if (rule.MaxCardBytes > 0) text += ", проверка: карточка до " + SizeText(rule.MaxCardBytes);
        if (rule.MaxPhotoBytes > 0) text += ", фото до " + SizeText(rule.MaxPhotoBytes);
        if (!rule.PhotoFormats.empty()) {
            std::string formats;
            for (char c : rule.PhotoFormats) formats += c == '|' ? std::string(", ") : std::string(1, c);
            text += " (" + formats + ")";
        }
        return text;
    }
    const bool xlsx = options.OutputKind == TOutputKind::Xlsx;
    text += std::string(LayoutText(options.VcfTable));
    if (xlsx) return text + ", XLSX";
    text += ", " + DelimiterText(ImportLayoutDelimiter(options.VcfTable, options.CsvDelimiter));
    text += options.CsvBom ? ", UTF-8 с BOM" : ", UTF-8 без BOM";
    if (options.CsvCrLf) text += ", концы строк CR LF";
    return text;
}
