#include "contacts/card.h"

#include "base/ascii_case.h"

std::string_view TCardParam::Name() const { return card_->Text(card_->params_[index_].Name); }

size_t TCardParam::ValueCount() const { return card_->params_[index_].Values.Count; }

std::string_view TCardParam::Value(size_t index) const {
    return card_->Text(card_->paramValues_[card_->params_[index_].Values.First + index]);
}

std::string_view TCardProperty::Group() const { return card_->Text(card_->properties_[index_].Group); }

std::string_view TCardProperty::Name() const { return card_->Text(card_->properties_[index_].Name); }

size_t TCardProperty::ParamCount() const { return card_->properties_[index_].Params.Count; }

TCardParam TCardProperty::Param(size_t index) const {
    return TCardParam(*card_, card_->properties_[index_].Params.First + index);
}

size_t TCardProperty::ComponentCount() const { return card_->properties_[index_].Components.Count; }

size_t TCardProperty::ValueCount(size_t component) const {
    return card_->components_[card_->properties_[index_].Components.First + component].Count;
}

std::string_view TCardProperty::Value(size_t component, size_t index) const {
    const TCard::TList values = card_->components_[card_->properties_[index_].Components.First + component];
    return card_->Text(card_->values_[values.First + index]);
}

void TCardProperty::AppendText(std::string& out) const {
    for (size_t c = 0; c < ComponentCount(); ++c) {
        if (c > 0) out.push_back(';');
        for (size_t v = 0; v < ValueCount(c); ++v) {
            if (v > 0) out.push_back(',');
            const std::string_view value = Value(c, v);
            for (size_t i = 0; i < value.size(); ++i) {
                if (value[i] != '\r') {
                    out.push_back(value[i]);
                    continue;
                }
                if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
                out.push_back('\n');
            }
        }
    }
}

void TCard::Clear() {
    text_.clear();
    properties_.clear();
    params_.clear();
    paramValues_.clear();
    components_.clear();
    values_.clear();
}

TCard::TSpan TCard::Store(std::string_view text) {
    const TSpan span{text_.size(), text.size()};
    text_.append(text);
    return span;
}

void TCard::AddProperty(std::string_view group, std::string_view name) {
    const TSpan groupSpan = Store(group);
    const TSpan nameSpan = Store(name);
    properties_.push_back({groupSpan, nameSpan, {params_.size(), 0}, {components_.size(), 0}});
}

void TCard::AddParam(std::string_view name) {
    params_.push_back({Store(name), {paramValues_.size(), 0}});
    ++properties_.back().Params.Count;
}

void TCard::AddParamValue(std::string_view value) {
    paramValues_.push_back(Store(value));
    ++params_.back().Values.Count;
}

void TCard::AddComponent() {
    components_.push_back({values_.size(), 0});
    ++properties_.back().Components.Count;
}

void TCard::AddValue(std::string_view value) {
    values_.push_back(Store(value));
    ++components_.back().Count;
}

void TCard::RemoveLastProperty() {
    const TPropertyRecord last = properties_.back();
    properties_.pop_back();
    if (last.Params.Count > 0) paramValues_.resize(params_[last.Params.First].Values.First);
    params_.resize(last.Params.First);
    if (last.Components.Count > 0) values_.resize(components_[last.Components.First].First);
    components_.resize(last.Components.First);
    text_.resize(last.Group.Begin);
}

void TCard::DropEmptyTrailingComponents() {
    TList& components = properties_.back().Components;
    while (components.Count > 0 && components_.back().Count == 0) {
        components_.pop_back();
        --components.Count;
    }
}

void TCard::SetText(size_t property, std::string_view text) {
    values_.push_back(Store(text));
    components_.push_back({values_.size() - 1, 1});
    properties_[property].Components = {components_.size() - 1, 1};
}

size_t TCard::FindUngrouped(std::string_view name) const {
    for (size_t i = 0; i < properties_.size(); ++i)
        if (properties_[i].Group.Size == 0 && AsciiEqualsIgnoreCase(Text(properties_[i].Name), name)) return i;
    return properties_.size();
}
