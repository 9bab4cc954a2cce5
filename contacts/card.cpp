#include "contacts/card.h"

#include "base/ascii_case.h"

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
