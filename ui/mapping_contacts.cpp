// The automatic mapping of contact exports: Google Contacts and Outlook CSV layouts, tables with
// name-part columns, and the headers the general keyword rules can only name as X- properties.
#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "core/text_file.h"
#include "ui/mapping.h"
#include "ui/mapping_full_table.h"

namespace {

using std::string_view;

bool IsOneOf(const std::string& h, std::initializer_list<string_view> words)
{
    for (string_view word : words)
        if (h == word)
            return true;
    return false;
}

bool ContainsOneOf(const std::string& h, std::initializer_list<string_view> words)
{
    for (string_view word : words)
        if (h.find(word) != std::string::npos)
            return true;
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decided column: its property (possibly a component such as N.GIVEN) and parameters; an "off"
// column keeps a custom name for the user to switch on.
struct TDecision {
    std::string Prop;
    std::string Params;
    bool Enabled = true;
    bool Label = false;   // a Type/Label column: the TYPE source of a value column, never a value itself
};

TDecision Prop(std::string prop, std::string params = {}) { return {std::move(prop), std::move(params), true, false}; }

// Google's numbered columns, "<Group> <n> - <Field>", with group and field normalised.
struct TNumbered {
    std::string Group;
    std::string Number;
    std::string Field;
    std::string GroupText;   // the group as written, for custom names
};

bool ParseNumbered(const std::string& header, TNumbered& out)
{
    const string_view text = TrimView(header);
    const size_t dash = text.find(" - ");
    if (dash == string_view::npos)
        return false;
    const string_view left = TrimView(text.substr(0, dash));
    size_t digits = left.size();
    while (digits > 0 && IsDigit(left[digits - 1]))
        --digits;
    if (digits == left.size() || digits < 2 || left[digits - 1] != ' ')
        return false;
    out.GroupText = std::string(TrimView(left.substr(0, digits)));
    out.Group = NormalizeHeader(out.GroupText);
    out.Number = std::string(left.substr(digits));
    out.Field = NormalizeHeader(std::string(text.substr(dash + 3)));
    return !out.Group.empty() && !out.Field.empty();
}

bool IsLabelField(const std::string& field) { return field == "type" || field == "label"; }

// Outlook's e-mail columns, "E-mail [n] Address|Type|Display Name" and the Russian equivalents:
// the kind (0 none, 1 address, 2 type, 3 display name) and the number ("" for the first).
int OutlookEmailKind(const std::string& h, std::string& number)
{
    if (h.find("email") != 0 && h.find("элпочты") == std::string::npos)
        return 0;
    std::string kind;
    number.clear();
    for (char c : h)
        (IsDigit(c) ? number : kind).push_back(c);
    if (kind == "emailaddress" || kind == "адресэлпочты")
        return 1;
    if (kind == "emailtype" || kind == "типэлпочты")
        return 2;
    if (kind == "emaildisplayname" || kind == "краткоеимяэлпочты")
        return 3;
    return 0;
}

const char* AddressComponent(const std::string& part)
{
    static const struct {
        std::initializer_list<string_view> Words;
        const char* Component;
    } parts[] = {
        {{"street", "street2", "street3", "улица", "улица2", "улица3"}, "ADR.STREET"},
        {{"city", "город"}, "ADR.LOCALITY"},
        {{"state", "region", "область", "регион"}, "ADR.REGION"},
        {{"postalcode", "индекс", "почтовыйкод", "почтовыйиндекс"}, "ADR.CODE"},
        {{"country", "country/region", "страна", "странаилирегион", "страна/регион"}, "ADR.COUNTRY"},
        {{"addresspobox", "pobox", "абонентскийящик"}, "ADR.POBOX"},
        {{"extendedaddress"}, "ADR.EXTENDED"},
        {{"address", "адрес"}, "LABEL"},
    };
    for (const auto& p : parts)
        if (IsOneOf(part, p.Words))
            return p.Component;
    return nullptr;
}

// The rules shared by every layout, and used for headers the general rules leave without a property.
bool CommonRule(const std::string& h, bool hasFamily, TDecision& out)
{
    if (IsOneOf(h, {"lastname", "familyname", "surname", "фамилия"}))
        return out = Prop("N.FAMILY"), true;
    if (IsOneOf(h, {"firstname", "givenname"}) || (hasFamily && h == "имя"))
        return out = Prop("N.GIVEN"), true;
    if (IsOneOf(h, {"middlename", "additionalname", "отчество"}))
        return out = Prop("N.ADDITIONAL"), true;
    if (IsOneOf(h, {"nameprefix", "обращение"}))
        return out = Prop("N.PREFIX"), true;
    if (IsOneOf(h, {"namesuffix", "suffix", "суффикс"}))
        return out = Prop("N.SUFFIX"), true;
    static const struct {
        std::initializer_list<string_view> Words;
        const char* Prop;
        const char* Params;
    } rules[] = {
        {{"birthday", "датарождения", "деньрождения", "рожд"}, "BDAY", ""},
        {{"anniversary", "годовщина"}, "ANNIVERSARY", ""},
        {{"mobilephone", "мобильный", "сотовый"}, "TEL", "TYPE=CELL"},
        {{"businessphone", "рабочийтелефон"}, "TEL", "TYPE=WORK"},
        {{"homephone", "домашнийтелефон"}, "TEL", "TYPE=HOME"},
        {{"businessfax", "факс"}, "TEL", "TYPE=FAX"},
        {{"company", "organizationname", "organization1name", "компания", "организация"}, "ORG", ""},
        {{"jobtitle", "organizationtitle", "organization1title", "должность"}, "TITLE", ""},
        {{"notes", "заметки", "примечание"}, "NOTE", ""},
        {{"emailaddress", "адресэлпочты", "электроннаяпочта"}, "EMAIL", ""},
        {{"labels", "groupmembership"}, "CATEGORIES", ""},
        {{"nickname", "псевдоним"}, "NICKNAME", ""},
    };
    for (const auto& rule : rules)
        if (ContainsOneOf(h, rule.Words))
            return out = Prop(rule.Prop, rule.Params), true;
    return false;
}

bool GoogleRule(const std::string& h, TDecision& out)
{
    static const struct {
        std::initializer_list<string_view> Words;
        const char* Prop;
    } rules[] = {
        {{"name"}, "FN"},   // the full name of the earlier layout
        {{"phoneticfirstname", "givennameyomi"}, "X-PHONETIC-FIRST-NAME"},
        {{"phoneticmiddlename", "additionalnameyomi"}, "X-PHONETIC-MIDDLE-NAME"},
        {{"phoneticlastname", "familynameyomi"}, "X-PHONETIC-LAST-NAME"},
        {{"organizationdepartment"}, "X-DEPARTMENT"},
    };
    for (const auto& rule : rules)
        if (IsOneOf(h, rule.Words))
            return out = Prop(rule.Prop), true;
    return false;
}

bool OutlookRule(const std::string& h, TDecision& out)
{
    static const struct {
        std::initializer_list<string_view> Words;
        const char* Prop;
        const char* Params;
    } rules[] = {
        {{"title"}, "N.PREFIX", ""},   // Outlook's first column
        {{"department", "отдел"}, "X-DEPARTMENT", ""},
        {{"businessphone2", "companymainphone", "телефонраб2", "основнойтелефонорганизации"}, "TEL", "TYPE=WORK"},
        {{"homephone2", "телефондом2"}, "TEL", "TYPE=HOME"},
        {{"mobilephone", "телефонсот", "мобильныйтелефон"}, "TEL", "TYPE=CELL"},
        {{"primaryphone", "основнойтелефон"}, "TEL", "TYPE=PREF"},
        {{"carphone", "телефонвмашине"}, "TEL", "TYPE=CAR"},
        {{"pager", "пейджер"}, "TEL", "TYPE=PAGER"},
        {{"isdn"}, "TEL", "TYPE=ISDN"},
        {{"homefax", "otherfax"}, "TEL", "TYPE=FAX"},
        {{"otherphone", "callback", "radiophone", "tty/tddphone", "другойтелефон", "обратныйвызов", "радиотелефон",
          "телетайп/телефонстекстовымрежимом"},
         "TEL", ""},
        {{"assistant'sphone", "телефонпомощника"}, "X-ASSISTANT-PHONE", ""},
        {{"telex", "телекс"}, "X-TELEX", ""},
        {{"webpage", "вебстраница"}, "URL", ""},
        {{"categories", "категории"}, "CATEGORIES", ""},
        // The Russian export's other columns, under the names the English export's columns get.
        {{"имяпомощника"}, "X-ASSISTANT-S-NAME", ""},
        {{"имяруководителя"}, "X-MANAGER-S-NAME", ""},
        {{"учетнаязапись", "учётнаязапись"}, "X-ACCOUNT", ""},
        {{"счета"}, "X-BILLING-INFORMATION", ""},
        {{"дети"}, "X-CHILDREN", ""},
        {{"серверкаталогов"}, "X-DIRECTORY-SERVER", ""},
        {{"пол"}, "X-GENDER", ""},
        {{"личныйкод"}, "X-GOVERNMENT-ID-NUMBER", ""},
        {{"хобби"}, "X-HOBBY", ""},
        {{"инициалы"}, "X-INITIALS", ""},
        {{"сведенияодоступностивинтернете"}, "X-INTERNET-FREE-BUSY", ""},
        {{"ключевыеслова"}, "X-KEYWORDS", ""},
        {{"язык"}, "X-LANGUAGE", ""},
        {{"местонахождение"}, "X-LOCATION", ""},
        {{"расположение"}, "X-OFFICE-LOCATION", ""},
        {{"кодорганизации"}, "X-ORGANIZATIONAL-ID-NUMBER", ""},
        {{"важность"}, "X-PRIORITY", ""},
        {{"частное"}, "X-PRIVATE", ""},
        {{"профессия"}, "X-PROFESSION", ""},
        {{"кемпредложен"}, "X-REFERRED-BY", ""},
        {{"супруг(а)"}, "X-SPOUSE", ""},
        {{"расстояние"}, "X-MILEAGE", ""},
        {{"пометка"}, "X-SENSITIVITY", ""},
        {{"пользователь1"}, "X-USER-1", ""},
        {{"пользователь2"}, "X-USER-2", ""},
        {{"пользователь3"}, "X-USER-3", ""},
        {{"пользователь4"}, "X-USER-4", ""},
    };
    for (const auto& rule : rules)
        if (IsOneOf(h, rule.Words))
            return out = Prop(rule.Prop, rule.Params), true;

    // "Business|Home|Other <part>" and "<part> (раб.|дом.|другой адрес)".
    static const struct {
        string_view Prefix;
        string_view Suffix;
        const char* Params;
    } places[] = {
        {"business", "", "TYPE=WORK"}, {"home", "", "TYPE=HOME"}, {"other", "", ""},
        {"", "(рабадрес)", "TYPE=WORK"}, {"", "(домадрес)", "TYPE=HOME"}, {"", "(другойадрес)", ""},
    };
    for (const auto& place : places) {
        const bool prefixed = !place.Prefix.empty() && h.size() > place.Prefix.size() && h.rfind(place.Prefix, 0) == 0;
        const bool suffixed = !place.Suffix.empty() && h.size() > place.Suffix.size() &&
                              h.compare(h.size() - place.Suffix.size(), place.Suffix.size(), place.Suffix) == 0;
        if (!prefixed && !suffixed)
            continue;
        const std::string part = prefixed ? h.substr(place.Prefix.size()) : h.substr(0, h.size() - place.Suffix.size());
        if (const char* component = AddressComponent(part))
            return out = Prop(component, place.Params), true;
    }
    return false;
}

// The general rules, where in an export every "...Name" header would otherwise become another FN and
// "...Organization..." headers another ORG: those get custom names instead.
TDecision GeneralRule(const std::string& header, bool guarded)
{
    TDecision d = Prop(SuggestPropName(header));
    d.Params = SuggestPropParams(header, d.Prop);
    if (guarded && (d.Prop == "FN" || d.Prop == "ORG" || d.Prop == "TITLE")) {
        d.Prop = BuildCustomXName(header);
        d.Params.clear();
    }
    return d;
}

TDecision Off(const std::string& header, bool label)
{
    TDecision d;
    d.Prop = BuildCustomXName(header);
    d.Enabled = false;
    d.Label = label;
    return d;
}

// "TYPE={<header>}" for the label column at `index`, or "" when there is none.
std::string TypeFrom(const TStringArray& headers, int32_t index)
{
    if (index < 0 || headers[static_cast<size_t>(index)].find('}') != std::string::npos)
        return {};
    return "TYPE={" + std::string(TrimView(headers[static_cast<size_t>(index)])) + "}";
}

class TProposer {
public:
    explicit TProposer(const TStringArray& headers) : FHeaders(headers)
    {
        FNorm.reserve(headers.size());
        for (const std::string& header : headers)
            FNorm.push_back(NormalizeHeader(header));
    }

    TMappingProposal Run()
    {
        TMappingProposal result;
        result.Layout = DetectLayout();
        std::vector<TDecision> decisions;
        decisions.reserve(FHeaders.size());
        for (size_t i = 0; i < FHeaders.size(); ++i)
            decisions.push_back(Decide(i, result.Layout));

        // Exactly one display name: the first FN row stays, later ones become custom properties.
        if (result.Layout != clNone) {
            bool fn = false;
            for (size_t i = 0; i < decisions.size(); ++i) {
                if (decisions[i].Prop != "FN")
                    continue;
                if (fn)
                    decisions[i] = Prop(BuildCustomXName(FHeaders[i]));
                fn = true;
            }
        }

        result.ProRows.reserve(FHeaders.size());
        for (size_t i = 0; i < FHeaders.size(); ++i)
            result.ProRows.push_back({decisions[i].Enabled ? "1" : "0", FHeaders[i], decisions[i].Prop,
                                      decisions[i].Params});
        result.UsePro = result.Layout != clNone;
        switch (result.Layout) {
        case clGoogle: result.RecognisedText = "Распознан экспорт Google Контактов"; break;
        case clOutlook: result.RecognisedText = "Распознан экспорт Outlook"; break;
        case clNameParts: result.RecognisedText = "Распознаны колонки фамилии и имени"; break;
        case clNone: break;
        }
        result.Simple = ProposeSimple(decisions, result.Layout);
        return result;
    }

private:
    const TStringArray& FHeaders;
    TStringArray FNorm;
    bool FHasFamily = false;
    // Label columns by "<group><number>" (Google) or by e-mail number (Outlook).
    std::unordered_map<std::string, int32_t> FGoogleLabels;
    std::unordered_map<std::string, bool> FGoogleAddressParts;   // "<number>": the address has parts
    std::unordered_map<std::string, int32_t> FOutlookEmailTypes;

    TContactLayout DetectLayout()
    {
        bool googlePair = false, outlook = false;
        TNumbered n;
        std::string number;
        for (size_t i = 0; i < FNorm.size(); ++i) {
            const std::string& h = FNorm[i];
            if (IsOneOf(h, {"lastname", "familyname", "surname", "фамилия"}))
                FHasFamily = true;
            if (IsOneOf(h, {"emailtype", "emaildisplayname", "типэлпочты", "краткоеимяэлпочты", "businessstreet",
                            "homestreet", "улица(рабадрес)", "улица(домадрес)"}))
                outlook = true;
            if (OutlookEmailKind(h, number) == 2)
                FOutlookEmailTypes.emplace(number, static_cast<int32_t>(i));
            if (ParseNumbered(FHeaders[i], n)) {
                if (IsLabelField(n.Field)) {
                    FGoogleLabels.emplace(n.Group + n.Number, static_cast<int32_t>(i));
                    if (n.Group == "phone" || n.Group == "email")
                        googlePair = true;
                } else if (n.Group == "address" && n.Field != "formatted") {
                    FGoogleAddressParts[n.Number] = true;
                }
            }
        }
        if (googlePair)
            return clGoogle;
        if (outlook && FHasFamily)
            return clOutlook;
        return FHasFamily ? clNameParts : clNone;
    }

    TDecision Decide(size_t i, TContactLayout layout)
    {
        const std::string& header = FHeaders[i];
        const std::string& h = FNorm[i];
        TDecision d;
        if (layout == clNone) {
            d = GeneralRule(header, false);
            // Only what the general rules can name as nothing but a custom property is recognised.
            if (d.Prop.rfind("X-", 0) == 0)
                CommonRule(h, false, d);
            return d;
        }
        if (layout == clGoogle) {
            TNumbered n;
            if (ParseNumbered(header, n))
                return DecideNumbered(header, n);
            if (GoogleRule(h, d))
                return d;
        }
        if (layout == clOutlook) {
            std::string number;
            switch (OutlookEmailKind(h, number)) {
            case 1: {
                const auto label = FOutlookEmailTypes.find(number);
                return Prop("EMAIL", TypeFrom(FHeaders, label == FOutlookEmailTypes.end() ? -1 : label->second));
            }
            case 2: return Off(header, true);
            case 3: return Off(header, false);
            default: break;
            }
            if (OutlookRule(h, d))
                return d;
        }
        if (CommonRule(h, FHasFamily, d))
            return d;
        return GeneralRule(header, layout != clNameParts);
    }

    TDecision DecideNumbered(const std::string& header, const TNumbered& n)
    {
        if (IsLabelField(n.Field))
            return Off(header, true);
        const auto label = FGoogleLabels.find(n.Group + n.Number);
        const int32_t labelIndex = label == FGoogleLabels.end() ? -1 : label->second;
        const std::string type = TypeFrom(FHeaders, labelIndex);
        if (n.Field == "value") {
            if (n.Group == "phone")
                return Prop("TEL", type);
            if (n.Group == "email")
                return Prop("EMAIL", type);
            if (n.Group == "website")
                return Prop("URL", type);
            // Events, relations, instant messengers, custom fields: a custom property with its label.
            std::string params;
            if (!type.empty())
                params = "X-LABEL" + type.substr(4);
            return Prop(BuildCustomXName(n.GroupText), params);
        }
        if (n.Group == "address") {
            if (n.Field == "formatted")
                return Prop(FGoogleAddressParts.count(n.Number) ? "LABEL" : "ADR.STREET", type);
            if (const char* component = AddressComponent(n.Field))
                return Prop(component, type);
        }
        if (n.Group == "organization") {
            if (n.Field == "name")
                return Prop("ORG");
            if (n.Field == "title")
                return Prop("TITLE");
            if (n.Field == "department")
                return Prop("X-DEPARTMENT");
        }
        return Prop(BuildCustomXName(header));
    }

    TSimpleMapping ProposeSimple(const std::vector<TDecision>& decisions, TContactLayout layout) const
    {
        TSimpleMapping mapping{};
        for (size_t f = 0; f < SimpleFieldCount; ++f) {
            TStringArray keywords;
            for (const std::string& keyword : SimpleFieldKeywords(static_cast<TSimpleField>(f)))
                keywords.push_back(NormalizeHeader(keyword));
            mapping[f] = -1;
            for (size_t i = 0; i < FNorm.size() && mapping[f] < 0; ++i) {
                if (decisions[i].Label)
                    continue;
                for (const std::string& keyword : keywords)
                    if (FNorm[i].find(keyword) != std::string::npos) {
                        mapping[f] = static_cast<int32_t>(i);
                        break;
                    }
            }
        }
        if (layout == clNone)
            return mapping;
        // A recognised layout: the value columns its rows chose, a mobile number first, a fax last.
        static const char* const props[SimpleFieldCount] = {"FN", "TEL", "EMAIL", "CATEGORIES", "ORG"};
        for (size_t f = 0; f < SimpleFieldCount; ++f) {
            int32_t best = -1, bestRank = 3;
            for (size_t i = 0; i < decisions.size(); ++i) {
                const TDecision& d = decisions[i];
                if (!d.Enabled || d.Prop != props[f])
                    continue;
                int32_t rank = 1;
                if (f == sfTel)
                    rank = d.Params == "TYPE=CELL" ? 0 : d.Params.find("FAX") != std::string::npos ? 2 : 1;
                if (rank < bestRank) {
                    best = static_cast<int32_t>(i);
                    bestRank = rank;
                }
            }
            if (best >= 0)
                mapping[f] = best;
        }
        return mapping;
    }
};

}  // namespace

TMappingProposal ProposeMapping(const TStringArray& headers)
{
    TMappingProposal full = ProposeFullTableMapping(headers);
    if (full.UsePro) return full;
    return TProposer(headers).Run();
}
