#include "app/convert_cli.h"

#include <exception>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/convert.h"
#include "core/input_kind.h"
#include "core/inputs/input_list.h"
#include "core/targets.h"
#include "core/vcard_out/phone_number.h"
#include "base/ascii_case.h"
#include "base/text.h"
#include "contacts/proposal.h"

namespace {

struct TCliArgs {
    TConvertOptions Options;
    bool Preview = false;
    bool Help = false;
    bool Version = false;
    bool Pro = false;
    bool Simple = false;
    std::optional<TOutputKind> VcfOutput;  // --vcf-output
    bool CharsetGiven = false;
    const TTargetRule* Target = nullptr;  // --for
    std::vector<std::string> Maps;
    std::vector<std::string> Positional;
};

class UsageError : public std::exception {
public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

char ParseDelimiter(const std::string& value) {
    if (value == "auto") return 0;
    if (value == "semicolon") return ';';
    if (value == "comma") return ',';
    if (value == "tab") return '\t';
    throw UsageError("unknown delimiter '" + value + "' (auto, semicolon, comma or tab)");
}

TTextEncoding ParseEncoding(const std::string& value) {
    if (value == "auto") return TTextEncoding::Auto;
    if (value == "utf8") return TTextEncoding::Utf8;
    if (value == "cp1251") return TTextEncoding::Cp1251;
    throw UsageError("unknown encoding '" + value + "' (auto, utf8 or cp1251)");
}

TVcardVersion ParseVcardVersion(const std::string& value) {
    if (value == "2.1") return TVcardVersion::V21;
    if (value == "3.0") return TVcardVersion::V30;
    if (value == "4.0") return TVcardVersion::V40;
    throw UsageError("unknown vCard version '" + value + "' (2.1, 3.0 or 4.0)");
}

TVcardCharset ParseVcardCharset(const std::string& value) {
    if (value == "utf8") return TVcardCharset::Utf8;
    if (value == "cp1251") return TVcardCharset::Windows1251;
    throw UsageError("unknown vCard 2.1 character set '" + value + "' (utf8 or cp1251)");
}

// "international" or "international=REGION": the default region of numbers without a country code.
std::string ParsePhones(const std::string& value) {
    const std::string form = value.substr(0, value.find('='));
    if (form != "international") throw UsageError("unknown phone form '" + value + "' (international[=REGION])");
    if (value.size() == form.size()) return kDefaultPhoneRegion;
    const std::string region = AsciiUpper(value.substr(form.size() + 1));
    if (!IsKnownPhoneRegion(region))
        throw UsageError("unknown phone region '" + value.substr(form.size() + 1) + "' (a two-letter country code such as RU)");
    return region;
}

int32_t ParseSheet(const std::string& value) {
    if (value.empty() || value.size() > 9) throw UsageError("the sheet must be a number from 0 on, not '" + value + "'");
    int32_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') throw UsageError("the sheet must be a number from 0 on, not '" + value + "'");
        n = n * 10 + (c - '0');
    }
    return n;
}

TVcfTableLayout ParseVcfTable(const std::string& value) {
    if (value == "property") return TVcfTableLayout::Property;
    if (value == "full") return TVcfTableLayout::Full;
    // --- the layouts other programs import ---
    if (value == "google") return TVcfTableLayout::Google;
    if (value == "outlook") return TVcfTableLayout::Outlook;
    if (value == "thunderbird") return TVcfTableLayout::Thunderbird;
    throw UsageError("unknown VCF table layout '" + value + "' (property, full, google, outlook or thunderbird)");
}

// --for PROGRAM: the target's options, set before the options given beside it.
const TTargetRule* ParseTarget(const std::string& value) {
    if (const TTargetRule* rule = FindTargetRule(value)) return rule;
    std::string names;
    for (const TTargetRule& rule : TargetRules()) names += (names.empty() ? "" : ", ") + std::string(rule.Name);
    throw UsageError("unknown target '" + value + "' (" + names + ")");
}

// The options: a flag sets its field, an option with a value parses it into its field.
struct TCliOption {
    std::string_view Short;  // "" when the option has only the long name
    std::string_view Long;
    void (*Flag)(TCliArgs&);
    void (*Value)(TCliArgs&, const std::string&);
    bool First = false;  // applied before every other option, wherever it stands (--for)
};

constexpr TCliOption kCliOptions[] = {
    {"-h", "--help", [](TCliArgs& c) { c.Help = true; }, nullptr},
    {"", "--version", [](TCliArgs& c) { c.Version = true; }, nullptr},
    {"", "--preview", [](TCliArgs& c) { c.Preview = true; }, nullptr},
    {"", "--no-header", [](TCliArgs& c) { c.Options.FirstRowIsHeader = false; }, nullptr},
    {"", "--pro", [](TCliArgs& c) { c.Pro = true; }, nullptr},
    {"", "--simple", [](TCliArgs& c) { c.Simple = true; }, nullptr},
    {"-d", "--delimiter", nullptr, [](TCliArgs& c, const std::string& v) { c.Options.Delimiter = ParseDelimiter(v); }},
    {"-e", "--encoding", nullptr, [](TCliArgs& c, const std::string& v) { c.Options.Encoding = ParseEncoding(v); }},
    {"-s", "--sheet", nullptr, [](TCliArgs& c, const std::string& v) { c.Options.SheetIndex = ParseSheet(v); }},
    {"", "--vcf-output", nullptr,
     [](TCliArgs& c, const std::string& v) {
         if (v != "csv" && v != "xlsx") throw UsageError("unknown VCF output '" + v + "' (csv or xlsx)");
         c.VcfOutput = v == "xlsx" ? TOutputKind::Xlsx : TOutputKind::Csv;
     }},
    {"", "--vcf-table", nullptr,
     [](TCliArgs& c, const std::string& v) {
         c.Options.VcfTable = ParseVcfTable(v);
     }},
    {"", "--csv-bom", [](TCliArgs& c) { c.Options.CsvBom = true; }, nullptr},
    {"", "--vcard", nullptr, [](TCliArgs& c, const std::string& v) { c.Options.VcardVersion = ParseVcardVersion(v); }},
    {"", "--vcard-charset", nullptr,
     [](TCliArgs& c, const std::string& v) {
         c.Options.VcardCharset = ParseVcardCharset(v);
         c.CharsetGiven = true;
     }},
    {"", "--one-file-per-contact", [](TCliArgs& c) { c.Options.OneFilePerContact = true; }, nullptr},
    {"", "--merge-duplicates", [](TCliArgs& c) { c.Options.MergeDuplicates = true; }, nullptr},
    {"", "--phones", nullptr, [](TCliArgs& c, const std::string& v) { c.Options.PhoneRegion = ParsePhones(v); }},
    // Several inputs.
    {"", "--source-column", [](TCliArgs& c) { c.Options.SourceColumn = true; }, nullptr},
    {"", "--all-sheets", [](TCliArgs& c) { c.Options.AllSheets = true; }, nullptr},
    // --- targets ---
    {"", "--for", nullptr,
     [](TCliArgs& c, const std::string& v) {
         c.Target = ParseTarget(v);
         ApplyTarget(*c.Target, c.Options, true);
     },
     true},
    {"", "--drop-refused-photos", [](TCliArgs& c) { c.Options.DropRefusedPhotos = true; }, nullptr},
    {"-m", "--map", nullptr,
     [](TCliArgs& c, const std::string& v) {
         if (v.find('=') == std::string::npos) throw UsageError("--map needs COLUMN=PROP[;PARAMS], not '" + v + "'");
         c.Maps.push_back(v);
     }},
};

const TCliOption* FindOption(const std::string& name) {
    for (const TCliOption& option : kCliOptions)
        if (name == option.Long || name == option.Short) return &option;
    return nullptr;
}

TCliArgs ParseArgs(const std::vector<std::string>& args) {
    TCliArgs cli;
    std::vector<std::pair<const TCliOption*, std::string>> given;  // in the order given
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            cli.Positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Split "--name=value" and "-xVALUE".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
        }
        auto takeValue = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
            return args[++i];
        };

        const TCliOption* option = FindOption(name);
        if (!option) throw UsageError("unknown option " + name);
        if (option->Flag) {
            if (inlineValue) throw UsageError("option " + name + " takes no value");
            given.emplace_back(option, std::string());
        } else {
            given.emplace_back(option, takeValue());
        }
    }
    // A target's options come first, so that the options given beside it stay as given.
    for (const bool first : {true, false})
        for (const auto& [option, value] : given) {
            if (option->First != first) continue;
            if (option->Flag) option->Flag(cli);
            else option->Value(cli, value);
        }
    if (cli.Help || cli.Version) return cli;
    if (cli.Pro && !cli.Maps.empty()) throw UsageError("--pro and --map cannot be used together");
    if (cli.Simple && (cli.Pro || !cli.Maps.empty())) throw UsageError("--simple cannot be used with --pro or --map");
    if (cli.CharsetGiven && cli.Options.VcardVersion != TVcardVersion::V21)
        throw UsageError("--vcard-charset is for --vcard 2.1 only");
    if (cli.Preview && cli.Positional.size() != 1) throw UsageError("--preview needs exactly one INPUT");
    if (!cli.Preview && cli.Positional.size() < 2) throw UsageError("an INPUT (or several) and one OUTPUT are needed");
    return cli;
}

// One --map value: COLUMN=PROP[;PARAMS], split at the first '=' and then at the first ';'.
TProMapRow ParseMapRow(const std::string& value) {
    TProMapRow row;
    size_t eq = value.find('=');
    row.Enable = "1";
    row.Column = value.substr(0, eq);
    std::string rest = value.substr(eq + 1);
    size_t semi = rest.find(';');
    row.PropName = rest.substr(0, semi);
    if (semi != std::string::npos) row.PropParams = rest.substr(semi + 1);
    return row;
}

// The column of a --map row's COLUMN, or of a parameter's {COLUMN}: the first header equal to it as
// headers are compared (NormalizeHeader); when none is and COLUMN ends in "#n", the n-th header equal
// to what comes before the '#' (Note#2: the second "Note"). -1 when there is none.
int32_t MapColumnIndex(const TStringArray& headers, const std::string& column) {
    const int32_t exact = FindHeaderIndexByName(headers, column);
    if (exact >= 0) return exact;
    const std::string name(TrimView(column));
    const size_t hash = name.rfind('#');
    if (hash == std::string::npos || hash + 1 == name.size() || name.size() - hash > 7) return -1;
    uint32_t wanted = 0;
    for (size_t i = hash + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        wanted = wanted * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    if (wanted == 0) return -1;
    const std::string base = NormalizeHeader(name.substr(0, hash));
    for (size_t i = 0; i < headers.size(); ++i)
        if (NormalizeHeader(headers[i]) == base && --wanted == 0) return static_cast<int32_t>(i);
    return -1;
}

// The source column a row's parameters name in NAME={COLUMN} ("" for none), as the mapping reads it:
// the first "={" and its "}", with nothing but blanks after it up to the next ';'.
std::string ParamSourceName(const std::string& params) {
    const size_t open = params.find("={");
    if (open == std::string::npos) return {};
    const size_t close = params.find('}', open + 2);
    if (close == std::string::npos) return {};
    const size_t end = params.find(';', close);
    const std::string_view after = std::string_view(params).substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1);
    if (!TrimView(after).empty()) return {};
    return params.substr(open + 2, close - open - 2);
}

// The map items of the --map rows: each row takes the column its COLUMN names (MapColumnIndex), the
// same for every row whatever rows come before it; a parameter's {COLUMN} is looked up the same way.
TVcfMapArray BuildExplicitMapItems(const TStringArray& headers, const std::vector<std::string>& maps,
                                   std::ostream& err) {
    TVcfMapArray items;
    for (const std::string& value : maps) {
        TProMapRow row = ParseMapRow(value);
        const int32_t column = MapColumnIndex(headers, row.Column);
        if (column < 0) {
            err << "tessaro-convert: warning: no column matches '" << row.Column << "'; that mapping is skipped\n";
            continue;
        }
        // The row is built on its own, named by its column's own header; the items then take the
        // column found, which a header written twice would not tell.
        int32_t source = -1;
        const std::string sourceName = ParamSourceName(row.PropParams);
        if (!sourceName.empty()) {
            source = MapColumnIndex(headers, sourceName);
            if (source >= 0) {
                const size_t at = row.PropParams.find("{" + sourceName + "}");
                row.PropParams.replace(at + 1, sourceName.size(), headers[static_cast<size_t>(source)]);
            }
        }
        row.Column = headers[static_cast<size_t>(column)];
        for (TVcfMapItem& item : BuildProMapItems(headers, {row})) {
            item.ColumnIndex = column;
            if (item.ParamColumn >= 0) item.ParamColumn = source;
            items.push_back(std::move(item));
        }
    }
    return items;
}

// The map items the window would build for this input: the automatic proposal (the Pro rows for a
// recognised contact export, else the Simple selectors), the Simple selectors (--simple), the
// automatic Pro rows (--pro), or the given Pro rows (--map).
TVcfMapArray BuildMapItems(const TCliArgs& cli, const TStringArray& headers, std::ostream& err) {
    if (cli.Maps.empty()) {
        const TMappingProposal proposal = ProposeMapping(headers);
        if (cli.Pro || (!cli.Simple && proposal.UsePro)) return BuildProMapItems(headers, proposal.ProRows);
        return BuildSimpleMapItems(proposal.Simple);
    }
    return BuildExplicitMapItems(headers, cli.Maps, err);
}

void PrintEscaped(std::ostream& out, const std::string& value) {
    for (char c : value) {
        switch (c) {
            case '\\': out << "\\\\"; break;
            case '\t': out << "\\t"; break;
            case '\r': out << "\\r"; break;
            case '\n': out << "\\n"; break;
            default: out << c; break;
        }
    }
}

void PrintLine(std::ostream& out, const char* tag, const TStringArray& values) {
    out << tag;
    for (const std::string& value : values) {
        out << '\t';
        PrintEscaped(out, value);
    }
    out << '\n';
}

void PrintPreview(std::ostream& out, TInputKind kind, const TTableData& preview) {
    if (IsWorkbookInput(kind)) PrintLine(out, "sheets", preview.SheetNames);
    PrintLine(out, "headers", preview.Headers);
    for (const TStringArray& row : preview.Rows) PrintLine(out, "row", row);
}

}  // namespace

std::string ConvertCliUsage() {
    return "Usage:\n"
           "  tessaro-convert [OPTIONS] INPUT OUTPUT      convert INPUT into OUTPUT\n"
           "  tessaro-convert [OPTIONS] INPUT... OUTPUT   join several inputs into one OUTPUT\n"
           "  tessaro-convert --preview [OPTIONS] INPUT   print what the window's preview would show\n"
           "Options:\n"
           "  -d, --delimiter auto|semicolon|comma|tab  CSV delimiter, default auto\n"
           "  -e, --encoding auto|utf8|cp1251           CSV encoding, default auto\n"
           "      --no-header                           the first row is data, not column names\n"
           "  -s, --sheet N                             0-based worksheet (or table) of a workbook input, default 0\n"
           "      --vcf-output csv|xlsx                 table format for VCF input; default xlsx when\n"
           "                                            OUTPUT ends in .xlsx, else csv\n"
           "      --vcf-table property|full|google|outlook|thunderbird\n"
           "                                            table layout for VCF input: one column per\n"
           "                                            property (default), or every value in a column\n"
           "                                            of its own, named with its type and label, that\n"
           "                                            converts back into the same cards\n"
           "                                            google, outlook, thunderbird: the header row\n"
           "                                            that program's CSV import reads, every value in\n"
           "                                            the column it reads (the rest in Notes)\n"
           "      --csv-bom                             CSV output for VCF input starts with a UTF-8\n"
           "                                            byte order mark, so Excel reads it as UTF-8\n"
           "      --for iphone|android|google|outlook|thunderbird|excel\n"
           "                                            the options the program needs (options given\n"
           "                                            beside it stay as given; see below)\n"
           "      --drop-refused-photos                 photos the --for program refuses (too large,\n"
           "                                            another format) are left out of the cards,\n"
           "                                            with the warning; without it they stay\n"
           "  -m, --map 'COLUMN=PROP[;PARAMS]'          one mapping row, repeatable, in order: the\n"
           "                                            first column headed COLUMN (COLUMN#2 the\n"
           "                                            second of a header written twice); a\n"
           "                                            parameter NAME={COLUMN} takes that column's cell\n"
           "      --vcard 2.1|3.0|4.0                   version of the cards written, default 3.0\n"
           "      --vcard-charset utf8|cp1251           non-ASCII values of 2.1 cards: quoted-printable\n"
           "                                            UTF-8 (default) or Windows-1251; a character\n"
           "                                            Windows-1251 cannot hold fails the conversion\n"
           "                                            (with --for: its value is written in UTF-8,\n"
           "                                            with a warning naming the contacts)\n"
           "      --one-file-per-contact                OUTPUT is a folder (a .zip archive when it ends\n"
           "                                            in .zip) of one .vcf per contact named from FN\n"
           "      --phones international[=REGION]       telephone numbers in international form\n"
           "                                            (+7 916 123-45-67); numbers without a country\n"
           "                                            code are read as REGION's (default RU); what is\n"
           "                                            not a number stays as it is, with a warning\n"
           "      --merge-duplicates                    cards of one contact become one: the same\n"
           "                                            phone number (in international form), e-mail\n"
           "                                            address, or full name without a differing\n"
           "                                            phone or e-mail; every distinct value is kept;\n"
           "                                            VCF input with a .vcf OUTPUT gives cards\n"
           "      --pro                                 the automatic Pro mapping (one row per column)\n"
           "      --simple                              the automatic Simple mapping, also for a\n"
           "                                            recognised contact export\n"
           "      --source-column                       several card inputs: the table gets a last\n"
           "                                            column \"Источник\" naming each card's input\n"
           "      --all-sheets                          every sheet of a workbook is an input (their\n"
           "                                            headers must agree)\n"
           "  -h, --help                                show this text\n"
           "      --version                             show the program's version\n"
           "Without --map, --pro and --simple the window's automatic mapping is used: the Pro rows\n"
           "for a recognised contact export (Google, Outlook, name-part columns), else Simple.\n"
           "INPUT may be a VCF, LDIF (.ldif, .ldi), CSV, XLS or XLSX file, a folder (its files of\n"
           "those kinds in name order, not its subfolders) or a .zip archive of VCF or LDIF files.\n"
           "The cards of several inputs go into one table (or one VCF when OUTPUT ends in .vcf);\n"
           "tables with the same headers are joined into one VCF, mapped as the first one; a table\n"
           "whose headers differ is refused and nothing is written.\n"
           "Targets (--for), cards for table input / a table for VCF input:\n"
           "  iphone       vCard 3.0 UTF-8 (iCloud refuses 2.1), labels of their own as itemN.X-ABLabel;\n"
           "               warns of cards over 256 KB and photos over 224 KB or not JPEG/PNG/GIF/BMP\n"
           "  android      vCard 3.0 (stock apps refuse 4.0) with CR LF line ends and an empty line\n"
           "               after a photo, which older Samsung readers need\n"
           "  google       vCard 3.0 / the Google CSV layout, comma-separated UTF-8\n"
           "  outlook      one .vcf per contact (Outlook reads one), CHARSET=UTF-8 on Cyrillic values,\n"
           "               CR LF / Outlook's CSV layout, comma-separated, BOM (for Cyrillic), CR LF\n"
           "  thunderbird  vCard 3.0 / Thunderbird's CSV layout, comma-separated, BOM\n"
           "  excel        a table only: ';'-separated CSV (a Russian Excel's list separator) with a\n"
           "               BOM (else Excel reads the system code page), CR LF; or XLSX by the name\n"
           "Exit status: 0 done, 1 the conversion failed (message on stderr), 2 wrong usage.\n";
}

// Whether the arguments name one input file (not several, nor a folder or an archive).
bool OneInputFile(const TCliArgs& cli) {
    const size_t inputs = cli.Positional.size() - (cli.Preview ? 0 : 1);
    return inputs == 1 && !IsInputCollection(cli.Positional[0]);
}

// One run of the job the arguments ask for, reading one input file as `kind` (several inputs each
// by its name). Raises what the core raised; the warnings go to err as they come.
int RunJob(TCliArgs cli, TInputKind kind, std::ostream& out, std::ostream& err) {
    const bool oneFile = OneInputFile(cli);
    const TStringArray inputs(cli.Positional.begin(), cli.Positional.end() - (cli.Preview ? 0 : 1));
    if (oneFile) cli.Options.InputKind = kind;
    if (cli.Preview) {
        if (cli.Target) err << "tessaro-convert: " << TargetDescription(*cli.Target, cli.Options, IsTableInput(kind)) << "\n";
        const TTableData preview = LoadPreviewOfFiles(inputs, cli.Options, kPreviewRowCount);
        PrintPreview(out, kind, preview);
        out.flush();
        for (const std::string& warning : preview.Warnings)
            err << "tessaro-convert: warning: " << warning << "\n";
        return 0;
    }
    const std::string& output = cli.Positional.back();
    TConvertOptions options = cli.Options;
    // --vcf-output is for cards: a card file, or several inputs (whose cards it is, when any).
    options.OutputKind = cli.VcfOutput && (IsCardInput(kind) || !oneFile) ? *cli.VcfOutput : OutputKindOf(output);
    if (cli.Target) err << "tessaro-convert: " << TargetDescription(*cli.Target, options, IsTableInput(kind)) << "\n";
    options.ProMapping = cli.Pro || !cli.Maps.empty();
    // The input is read once: the mapping is chosen from the headers of that read, as the
    // window chooses it from its preview. The mapping's warnings come before any message of
    // the conversion; a read that starts over asks again, and only its answer's warnings count.
    std::ostringstream mappingWarnings;
    std::string leftOut;   // the columns the mapping leaves out, told after a conversion that worked
    const TVcfMapRule mapRule = [&](const TStringArray& headers) {
        mappingWarnings.str(std::string());
        TVcfMapArray items = BuildMapItems(cli, headers, mappingWarnings);
        leftOut = LeftOutWarning(headers, items);
        return items;
    };
    TConvertResult result;
    try {
        result = ConvertFiles(inputs, output, options, mapRule);
    } catch (...) {
        err << mappingWarnings.str();
        throw;
    }
    err << mappingWarnings.str();
    if (!leftOut.empty()) err << "tessaro-convert: warning: " << leftOut << "\n";
    for (const std::string& warning : result.Warnings) err << "tessaro-convert: warning: " << warning << "\n";
    return 0;
}

int RunConvertCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TCliArgs cli;
    try {
        cli = ParseArgs(args);
    } catch (const UsageError& e) {
        err << "tessaro-convert: " << e.what() << "\n" << ConvertCliUsage();
        return 2;
    }
    if (cli.Help) {
        out << ConvertCliUsage();
        return 0;
    }
    if (cli.Version) {
        out << "tessaro-convert " << TESSARO_VERSION << "\n";
        return 0;
    }

    const std::string& input = cli.Positional[0];
    // The kinds are decided here, once: by the input's name (or its content, when that shows
    // another kind), and for the output by --vcf-output when given for cards, else by the
    // output's name. Several inputs, a folder's or an archive's, are each read by their names.
    TInputKind kind = InputKindOf(input);
    const std::optional<TContentKind> content =
        OneInputFile(cli) ? ContentKindInstead(input, kind) : std::optional<TContentKind>();
    const auto readAsContent = [&] {
        err << "tessaro-convert: warning: файл \"" << input << "\" по содержимому — " << InputKindTitle(content->Kind)
            << ", а не " << InputKindTitle(kind) << ": читается как " << InputKindTitle(content->Kind) << "\n";
        kind = content->Kind;
    };
    if (content && content->BeforeReading) readAsContent();
    try {
        return RunJob(cli, kind, out, err);
    } catch (...) {
        const TErrorRecord failure = CurrentErrorRecord();
        // Text named as a workbook or a vCard file that could not be read as named gets one more
        // try as what its content is; should that fail too, both reasons are told.
        const bool retry = content && !content->BeforeReading &&
                           (failure.Kind == TErrorKind::NotSpreadsheet || failure.Kind == TErrorKind::Damaged ||
                            failure.Kind == TErrorKind::General);
        if (!retry) {
            err << UserErrorText(failure) << "\n";
            return 1;
        }
        readAsContent();
        try {
            return RunJob(cli, kind, out, err);
        } catch (...) {
            err << UserErrorText(failure) << "\n"
                << InputKindTitle(kind) << ": " << UserErrorText(CurrentErrorRecord()) << "\n";
            return 1;
        }
    }
}