#pragma once
// A contact card as a value: its properties in order, each [group.]name, parameters (a name and its
// values, in order) and a value of components (the ';'-separated parts of a structured value such
// as N or ADR), each a list of values (the ','-separated ones). Values are held as text without
// the escapes of any vCard version (a line break as CR LF, LF or CR); the writers of each version
// (core/vcard_out/vcard_version.h) escape them. Parameter values are held as they are written.
//
// A card is built once per contact, appending: a property, then its parameters and components,
// each parameter's and component's values going to the one added last. The text the card copies
// lives in one buffer of its own, and Clear keeps every buffer, so a card reused for row after row
// allocates nothing once it has held the largest contact; the cells of a row can go in without a
// copy (AddValueView).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TCard;

// What a parameter or a property of a card is: the card and the index of the part in it.
class TCardPart {
protected:
    TCardPart(const TCard& card, size_t index) : card_(&card), index_(index) {}
    const TCard* card_;
    size_t index_;
};

// One parameter of a property: NAME=VALUE,VALUE… A bare parameter (vCard 2.1's TEL;CELL) has a
// name and no values. Values are held as they are written, double quotes included.
class TCardParam : TCardPart {
public:
    std::string_view Name() const;
    size_t ValueCount() const;
    std::string_view Value(size_t index) const;

private:
    friend class TCardProperty;
    TCardParam(const TCard& card, size_t index) : TCardPart(card, index) {}
};

// One property of a card.
class TCardProperty : TCardPart {
public:
    std::string_view Group() const;  // empty when there is none
    std::string_view Name() const;
    size_t ParamCount() const;
    TCardParam Param(size_t index) const;
    size_t ComponentCount() const;
    size_t ValueCount(size_t component) const;
    std::string_view Value(size_t component, size_t index) const;

    // The whole value as one text: components joined by ';', values by ',', every line break
    // (CR LF, LF or CR) as LF.
    void AppendText(std::string& out) const;

    size_t Index() const { return index_; }

private:
    friend class TCard;
    TCardProperty(const TCard& card, size_t index) : TCardPart(card, index) {}
};

class TCard {
public:
    // Empties the card, keeping its storage.
    void Clear();

    // Building. A parameter or component goes to the last property, a value to the last parameter
    // (AddParamValue) or the last component (AddValue).
    void AddProperty(std::string_view group, std::string_view name);
    void AddParam(std::string_view name);
    void AddParamValue(std::string_view value);
    void AddComponent();
    void AddValue(std::string_view value);
    // AddValue without a copy: the text must stay as it is until the card is cleared (a cell of
    // the row the card is built from).
    void AddValueView(std::string_view value);
    // Drops the last property with everything it holds.
    void RemoveLastProperty();
    // Drops the last property's trailing components that hold no value.
    void DropEmptyTrailingComponents();
    // The property's value becomes one component holding the one value `text` (on a card whose
    // building is done: what is added afterwards would go to this property's new component).
    void SetText(size_t property, std::string_view text);

    size_t PropertyCount() const { return properties_.size(); }
    TCardProperty Property(size_t index) const { return TCardProperty(*this, index); }
    // The first property of that name (ASCII letter case aside) without a group; PropertyCount()
    // when there is none.
    size_t FindUngrouped(std::string_view name) const;

private:
    friend class TCardParam;
    friend class TCardProperty;

    struct TSpan {
        const char* Borrowed;  // text outside the card, or null for text in text_ from Begin
        size_t Begin;
        size_t Size;
    };
    struct TList {  // a run of spans in paramValues_ or values_
        size_t First;
        size_t Count;
    };
    struct TPropertyRecord {
        TSpan Group;
        TSpan Name;
        TList Params;      // in params_
        TList Components;  // in components_
    };
    struct TParamRecord {
        TSpan Name;
        TList Values;  // in paramValues_
    };

    TSpan Store(std::string_view text);
    std::string_view Text(TSpan span) const {
        return std::string_view(span.Borrowed != nullptr ? span.Borrowed : text_.data() + span.Begin, span.Size);
    }

    std::string text_;
    std::vector<TPropertyRecord> properties_;
    std::vector<TParamRecord> params_;
    std::vector<TSpan> paramValues_;
    std::vector<TList> components_;  // each a run of values_
    std::vector<TSpan> values_;
};

// The small accessors and the building steps, inline: a card is built and written per row.

inline std::string_view TCardParam::Name() const { return card_->Text(card_->params_[index_].Name); }

inline size_t TCardParam::ValueCount() const { return card_->params_[index_].Values.Count; }

inline std::string_view TCardParam::Value(size_t index) const {
    return card_->Text(card_->paramValues_[card_->params_[index_].Values.First + index]);
}

inline std::string_view TCardProperty::Group() const { return card_->Text(card_->properties_[index_].Group); }

inline std::string_view TCardProperty::Name() const { return card_->Text(card_->properties_[index_].Name); }

inline size_t TCardProperty::ParamCount() const { return card_->properties_[index_].Params.Count; }

inline TCardParam TCardProperty::Param(size_t index) const {
    return TCardParam(*card_, card_->properties_[index_].Params.First + index);
}

inline size_t TCardProperty::ComponentCount() const { return card_->properties_[index_].Components.Count; }

inline size_t TCardProperty::ValueCount(size_t component) const {
    return card_->components_[card_->properties_[index_].Components.First + component].Count;
}

inline std::string_view TCardProperty::Value(size_t component, size_t index) const {
    const TCard::TList values = card_->components_[card_->properties_[index_].Components.First + component];
    return card_->Text(card_->values_[values.First + index]);
}

inline TCard::TSpan TCard::Store(std::string_view text) {
    const TSpan span{nullptr, text_.size(), text.size()};
    text_.append(text);
    return span;
}

inline void TCard::AddProperty(std::string_view group, std::string_view name) {
    const TSpan groupSpan = Store(group);
    const TSpan nameSpan = Store(name);
    properties_.push_back({groupSpan, nameSpan, {params_.size(), 0}, {components_.size(), 0}});
}

inline void TCard::AddParam(std::string_view name) {
    params_.push_back({Store(name), {paramValues_.size(), 0}});
    ++properties_.back().Params.Count;
}

inline void TCard::AddParamValue(std::string_view value) {
    paramValues_.push_back(Store(value));
    ++params_.back().Values.Count;
}

inline void TCard::AddComponent() {
    components_.push_back({values_.size(), 0});
    ++properties_.back().Components.Count;
}

inline void TCard::AddValue(std::string_view value) {
    values_.push_back(Store(value));
    ++components_.back().Count;
}

inline void TCard::AddValueView(std::string_view value) {
    values_.push_back({value.data(), 0, value.size()});
    ++components_.back().Count;
}
