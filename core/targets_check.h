#pragma once
// The limits of a target program (core/targets.h) checked on the cards written: a card larger than
// the program takes, a photo larger than it takes or in a format it does not show. Each limit gives
// one warning naming the contacts; such photos stay in the cards, or, when the user asks, are left
// out of them (the warning says so).
#include <cstdint>
#include <string_view>

#include "contacts/card.h"
#include "core/named_contacts.h"
#include "core/records.h"
#include "core/targets.h"

class TTargetCheck {
public:
    // Checks nothing for a program without limits (or Other). dropPhotos: the photos the program
    // refuses are left out of the cards (WithoutRefusedPhotos).
    explicit TTargetCheck(TTargetProgram program, bool dropPhotos = false);

    // The card without the photos the program refuses, in `out`; false (out untouched) when photos
    // are not dropped or the card has none such.
    bool WithoutRefusedPhotos(const TCard& card, TCard& out) const;

    // Whether there is a limit to check.
    bool Active() const { return rule_ != nullptr; }
    // One card as built (before photos are left out): `written` its text as written, `row` and
    // `name` as TNamedContacts takes them.
    void Add(const TCard& card, std::string_view written, int64_t row, std::string_view name);
    // The warnings, one per limit a card went over, in the order: card size, photo size, photo format.
    void AppendWarnings(TStringArray& warnings) const;

private:
    struct TPhotoFaults {
        bool TooLarge = false;
        bool Format = false;
        bool Any() const { return TooLarge || Format; }
    };
    // What the program refuses of an inline photo; nothing for any other property.
    TPhotoFaults PhotoFaultsOf(const TCardProperty& property) const;

    const TTargetRule* rule_ = nullptr;
    bool dropPhotos_ = false;
    TNamedContacts largeCards_;
    TNamedContacts largePhotos_;
    TNamedContacts photoFormats_;
};

// The format of an inline photo by its first bytes (JPEG, PNG, GIF, BMP, TIFF, WEBP, HEIC), else
// as its TYPE names it; `base64` is the value as the card holds it. Empty when neither tells.
std::string PhotoFormatOf(std::string_view base64, std::string_view type);

// The number of bytes a base64 text decodes to (white space skipped).
size_t Base64DecodedSize(std::string_view base64);
