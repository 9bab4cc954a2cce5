#include "core/ldif/ldif_cards.h"

#include <vector>

#include "base/ascii_case.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/text.h"
#include "contacts/ldif_attributes.h"
#include "core/vcard_in/vcf_file_text.h"
#include "core/vcard_in/vcf_full_table.h"
#include "core/vcard_out/vcard_version.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// A property of the card being built, before it is put on the card.
struct TPendingProperty {
    std::string Name;
    std::string_view Type;
    TLdifUse Use = TLdifUse::Property;
    std::vector<std::vector<std::string>> Components;  // Component and Date: the values of each
    std::string Value;                                  // Property and Binary
    bool Url = false;
};

// The X- name an attribute the table does not know is kept under: upper case, anything but a
// letter, a digit or '-' as '-'.
std::string UnknownAttributeName(std::string_view attribute) {
    std::string name = "X-";
    for (char c : attribute) {
        const char upper = AsciiUpper(c);
        name.push_back((upper >= 'A' && upper <= 'Z') || (c >= '0' && c <= '9') || c == '-' ? upper : '-');
    }
    return name;
}

bool IsMailingList(const TLdifRecord& record) {
    for (const TLdifValue& value : record)
        if (value.Name == "objectclass" &&
            (AsciiEqualsIgnoreCase(value.Text, "groupOfNames") || AsciiEqualsIgnoreCase(value.Text, "groupOfUniqueNames")))
            return true;
    return false;
}

// A month or day as two digits ("3" -> "03"); other text as it is.
std::string TwoDigits(std::string_view part) {
    std::string text(TrimView(part));
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') text.insert(text.begin(), '0');
    return text;
}

// yyyy-mm-dd, --mm-dd without a year; a year alone, or a month and day without the other, as they are.
std::string DateText(const std::vector<std::vector<std::string>>& parts) {
    auto part = [&](size_t i) { return parts[i].empty() ? std::string() : std::string(TrimView(parts[i][0])); };
    const std::string year = part(0), month = part(1), day = part(2);
    if (!month.empty() && !day.empty()) return (year.empty() ? "-"s : year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
    std::string text = year;
    for (const std::string& rest : {month, day})
        if (!rest.empty()) text += (text.empty() ? "" : "-") + rest;
    return text;
}

void AddTypeParam(TCard& card, std::string_view type) {
    if (type.empty()) return;
    card.AddParam("TYPE");
    for (size_t start = 0; start <= type.size();) {
        const size_t comma = std::min(type.find(',', start), type.size());
        card.AddParamValue(type.substr(start, comma - start));
        start = comma + 1;
    }
}

void AddComponents(TCard& card, const std::vector<std::vector<std::string>>& components) {
    for (const std::vector<std::string>& values : components) {
        card.AddComponent();
        for (const std::string& value : values) card.AddValue(value);
    }
}

// Where a value of the record goes among the pending properties.
class TCardCollector {
public:
    TCardCollector() {
        TPendingProperty& n = properties_.emplace_back();
        n.Name = "N";
        n.Use = TLdifUse::Component;
        n.Components.resize(LdifComponentCount("N"));
        structured_.push_back(0);
    }

    void Add(const TLdifValue& value) {
        if (IsBlankText(value.Text)) return;
        const TLdifAttributeRow* row = FindLdifAttribute(value.Name);
        if (row == nullptr) {
            AddPlain(UnknownAttributeName(value.Name), {}, value);
            return;
        }
        switch (row->Use) {
            case TLdifUse::Skipped: return;
            case TLdifUse::Name:
                if (fn_.empty()) fn_ = TrimView(value.Text);
                else if (TrimView(value.Text) != fn_) AddPlain(UnknownAttributeName(value.Name), {}, value);
                return;
            case TLdifUse::Property: AddPlain(std::string(row->Property), row->Type, value); return;
            case TLdifUse::Binary:
                AddPlain(std::string(row->Property), row->Type, value);
                properties_.back().Use = TLdifUse::Binary;
                if (!value.Base64.empty()) properties_.back().Value = value.Base64;
                return;
            case TLdifUse::Component:
            case TLdifUse::Date: {
                TPendingProperty& property = Structured(*row);
                property.Components[static_cast<size_t>(row->Component)].emplace_back(TrimView(value.Text));
                return;
            }
        }
    }

    // The card: N, FN, then the rest in order; false when it holds nothing.
    bool Build(TCard& card) {
        card.Clear();
        const std::vector<std::vector<std::string>>& n = properties_[0].Components;
        bool any = !fn_.empty();
        for (const TPendingProperty& property : properties_)
            for (const std::vector<std::string>& values : property.Components) any = any || !values.empty();
        any = any || properties_.size() > 1;
        if (!any) return false;
        card.AddProperty("", "N");
        AddComponents(card, n);
        card.AddProperty("", "FN");
        card.AddComponent();
        card.AddValue(DisplayName());
        for (size_t i = 1; i < properties_.size(); ++i) AddToCard(card, properties_[i]);
        return true;
    }

private:
    void AddPlain(std::string name, std::string_view type, const TLdifValue& value) {
        TPendingProperty& property = properties_.emplace_back();
        property.Name = std::move(name);
        property.Type = type;
        property.Value = TrimView(value.Text);
        property.Url = value.Url;
    }

    // The one property of the row's name and TYPE; the search goes over those properties alone,
    // as few as the table has names and TYPEs for, however many values the entry holds.
    TPendingProperty& Structured(const TLdifAttributeRow& row) {
        for (size_t index : structured_) {
            TPendingProperty& property = properties_[index];
            if (property.Use == row.Use && property.Name == row.Property && property.Type == row.Type) return property;
        }
        structured_.push_back(properties_.size());
        TPendingProperty& property = properties_.emplace_back();
        property.Name = row.Property;
        property.Type = row.Type;
        property.Use = row.Use;
        property.Components.resize(row.Use == TLdifUse::Date ? 3 : LdifComponentCount(row.Property));
        return property;
    }

    std::string DisplayName() const {
        if (!fn_.empty()) return fn_;
        const std::vector<std::vector<std::string>>& n = properties_[0].Components;
        std::string name;
        for (size_t part : {size_t{1}, size_t{0}})
            for (const std::string& value : n[part]) name += (name.empty() ? "" : " ") + value;
        if (!name.empty()) return name;
        for (const std::string_view wanted : {"EMAIL"sv, "ORG"sv})
            for (const TPendingProperty& property : properties_) {
                if (property.Name != wanted) continue;
                if (!property.Value.empty()) return property.Value;
                if (!property.Components.empty() && !property.Components[0].empty()) return property.Components[0][0];
            }
        return name;
    }

    static void AddToCard(TCard& card, const TPendingProperty& property) {
        card.AddProperty("", property.Name);
        switch (property.Use) {
            case TLdifUse::Component:
                AddTypeParam(card, property.Type);
                AddComponents(card, property.Components);
                // An organisation without a unit is its name alone; N and ADR keep every component.
                if (property.Name == "ORG") card.DropEmptyTrailingComponents();
                return;
            case TLdifUse::Date:
                card.AddComponent();
                card.AddValue(DateText(property.Components));
                return;
            case TLdifUse::Binary:
                if (property.Url) {
                    card.AddParam("VALUE");
                    card.AddParamValue("uri");
                } else {
                    card.AddParam("ENCODING");
                    card.AddParamValue("b");
                    AddTypeParam(card, property.Type);
                }
                break;
            default:
                AddTypeParam(card, property.Type);
                break;
        }
        card.AddComponent();
        card.AddValue(property.Value);
    }

    std::vector<TPendingProperty> properties_;
    std::vector<size_t> structured_;  // the indexes of the Component and Date properties
    std::string fn_;
};

}  // namespace

bool BuildLdifCard(const TLdifRecord& record, TCard& card) {
    card.Clear();
    if (IsMailingList(record)) return false;
    TCardCollector collector;
    for (const TLdifValue& value : record) collector.Add(value);
    return collector.Build(card);
}

TStringArray ForEachLdifCard(std::string_view text, const std::function<void(TCard&)>& take) {
    if (text.starts_with("\xEF\xBB\xBF"sv)) text.remove_prefix(3);
    TLdifCounts counts;
    TCard card;
    size_t left = 0;
    ReadLdifRecords(
        text,
        [&](const TLdifRecord& record) {
            if (BuildLdifCard(record, card)) take(card);
            else ++left;
        },
        counts);
    TStringArray warnings;
    if (left > 0) warnings.push_back("Записи LDIF, не являющиеся контактами (списки рассылки), пропущены: " + std::to_string(left));
    if (counts.ChangeRecords > 0)
        warnings.push_back("Записи изменений LDIF (changetype) пропущены: " + std::to_string(counts.ChangeRecords));
    if (counts.BadLines > 0) warnings.push_back("Строки LDIF без «:» пропущены: " + std::to_string(counts.BadLines));
    return warnings;
}

TStringArray ForEachLdifFileCard(const std::string& path, const std::function<void(TCard&)>& take) {
    const TMappedFile file(path);
    if (file.View().size() > kLdifMaxBytes) throw Exception(kLdifTooLargeMessage, TErrorKind::TooLarge);
    return ForEachLdifCard(file.View(), take);
}

TLdifCards LdifCardsOfText(std::string_view text) {
    TLdifCards cards;
    const TVcardWriter writer(TVcardVersion::V30);
    cards.Warnings = ForEachLdifCard(text, [&](TCard& card) {
        writer.Append(cards.Vcard, card, static_cast<int64_t>(++cards.Count));
    });
    return cards;
}

TLdifCards ReadLdifCards(const std::string& path) {
    TLdifCards cards;
    const TVcardWriter writer(TVcardVersion::V30);
    cards.Warnings = ForEachLdifFileCard(path, [&](TCard& card) {
        writer.Append(cards.Vcard, card, static_cast<int64_t>(++cards.Count));
    });
    return cards;
}

TTableData ReadLdifTableAs(const std::string& path, TVcfTableLayout layout, size_t maxRows) {
    TLdifCards cards = ReadLdifCards(path);
    const TVcfMemoryText text(std::move(cards.Vcard));
    TTableData table = ReadVcfSourceAs(text.Source(), layout, maxRows);
    for (std::string& warning : cards.Warnings) table.Warnings.push_back(std::move(warning));
    return table;
}
