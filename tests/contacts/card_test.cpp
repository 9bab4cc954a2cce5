#include "contacts/card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A property as text: group.name;param=v,v;bare:c1v1,c1v2;c2 (no escapes: the test values hold no
// separators).
std::string Describe(const TCardProperty& property) {
    std::string out;
    if (!property.Group().empty()) out.append(property.Group()).append(".");
    out.append(property.Name());
    for (size_t k = 0; k < property.ParamCount(); ++k) {
        const TCardParam param = property.Param(k);
        out.append(";").append(param.Name());
        for (size_t v = 0; v < param.ValueCount(); ++v) out.append(v == 0 ? "=" : ",").append(param.Value(v));
    }
    out.append(":");
    for (size_t c = 0; c < property.ComponentCount(); ++c) {
        if (c > 0) out.append(";");
        for (size_t v = 0; v < property.ValueCount(c); ++v) out.append(v == 0 ? "" : ",").append(property.Value(c, v));
    }
    return out;
}

std::vector<std::string> Describe(const TCard& card) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < card.PropertyCount(); ++i) lines.push_back(Describe(card.Property(i)));
    return lines;
}

// Builds the card of one contact: what every row of a conversion does. The phone is taken without a
// copy: it must outlive the card's use.
const std::string kPhone1 = "+1", kPhone2 = "+2";

void BuildContact(TCard& card, const std::string& name, const std::string& phone) {
    card.Clear();
    card.AddProperty("", "N");
    card.AddComponent();
    card.AddValue(name);
    card.AddComponent();
    card.AddComponent();
    card.AddValue("a");
    card.AddValue("b");
    card.AddProperty("item1", "TEL");
    card.AddParam("TYPE");
    card.AddParamValue("CELL");
    card.AddParamValue("PREF");
    card.AddParam("X-BARE");
    card.AddComponent();
    card.AddValueView(phone);  // the caller's text, not a copy
    card.AddProperty("", "FN");
    card.AddComponent();
    card.AddValue(name);
}

}  // namespace

TEST(Card, PropertiesHoldGroupsParametersComponentsAndValuesInOrder) {
    TCard card;
    BuildContact(card, "Ann", kPhone1);
    EXPECT_EQ(Describe(card), (std::vector<std::string>{"N:Ann;;a,b", "item1.TEL;TYPE=CELL,PREF;X-BARE:+1", "FN:Ann"}));
    const TCardProperty tel = card.Property(1);
    EXPECT_EQ(tel.Index(), 1u);
    EXPECT_EQ(tel.Param(1).ValueCount(), 0u);  // a bare parameter
    EXPECT_EQ(card.Property(0).ValueCount(1), 0u);  // an empty component
    EXPECT_EQ(card.FindUngrouped("fn"), 2u);
    EXPECT_EQ(card.FindUngrouped("TEL"), card.PropertyCount());  // only in a group
}

// A card reused row after row holds only the last row, whatever the earlier ones held; a value taken
// without a copy stays right however the card's own text grows after it.
TEST(Card, ClearedCardHoldsOnlyTheNextContact) {
    TCard card;
    BuildContact(card, std::string(1000, 'x'), kPhone1);
    BuildContact(card, "Bo", kPhone2);
    EXPECT_EQ(Describe(card), (std::vector<std::string>{"N:Bo;;a,b", "item1.TEL;TYPE=CELL,PREF;X-BARE:+2", "FN:Bo"}));
}

TEST(Card, EditsOfTheLastPropertyAndOfAValue) {
    TCard card;
    BuildContact(card, "Ann", kPhone1);
    // Dropping the last property leaves the card as it was before it; the next one takes its place.
    card.RemoveLastProperty();
    card.AddProperty("", "ORG");
    card.AddComponent();
    card.AddValue("Acme");
    card.AddComponent();
    card.AddComponent();
    card.DropEmptyTrailingComponents();
    EXPECT_EQ(Describe(card), (std::vector<std::string>{"N:Ann;;a,b", "item1.TEL;TYPE=CELL,PREF;X-BARE:+1", "ORG:Acme"}));
    // A value rewritten in place (a telephone number in international form).
    card.SetText(1, "+7 916 123-45-67");
    card.SetText(0, "Ann");
    EXPECT_EQ(Describe(card),
              (std::vector<std::string>{"N:Ann", "item1.TEL;TYPE=CELL,PREF;X-BARE:+7 916 123-45-67", "ORG:Acme"}));
}

TEST(Card, TextOfAValue) {
    const struct {
        std::vector<std::vector<std::string>> components;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{{"a;b"}}, "a;b"},
        {{{"x", "y"}, {}, {"z"}}, "x,y;;z"},
        {{{"one\r\ntwo\rthree\nfour"}}, "one\ntwo\nthree\nfour"},
    };
    for (const auto& c : cases) {
        TCard card;
        card.AddProperty("", "NOTE");
        for (const auto& component : c.components) {
            card.AddComponent();
            for (const std::string& value : component) card.AddValue(value);
        }
        std::string text = "<";
        card.Property(0).AppendText(text);
        EXPECT_EQ(text, "<" + c.text);
    }
}
