#include "core/targets_check.h"

#include <string>

#include "base/ascii_case.h"
#include "base/text.h"

namespace {

struct TMagic {
    std::string_view Bytes;
    size_t Offset;
    std::string_view Format;
};
constexpr TMagic kMagic[] = {
    {"\xFF\xD8\xFF", 0, "JPEG"}, {"\x89PNG", 0, "PNG"}, {"GIF8", 0, "GIF"}, {"BM", 0, "BMP"},
    {"II*", 0, "TIFF"},          {std::string_view("MM\0*", 4), 0, "TIFF"},  {"WEBP", 8, "WEBP"}, {"ftypheic", 4, "HEIC"},
    {"ftypmif1", 4, "HEIC"},
};

bool HasFormat(std::string_view formats, std::string_view format) {
    while (!formats.empty()) {
        const size_t bar = formats.find('|');
        if (AsciiEqualsIgnoreCase(formats.substr(0, bar), format)) return true;
        if (bar == std::string_view::npos) break;
        formats.remove_prefix(bar + 1);
    }
    return false;
}

std::string SizeText(size_t bytes) { return std::to_string(bytes / 1024) + " КБ"; }

}  // namespace

size_t Base64DecodedSize(std::string_view base64) {
    size_t digits = 0;
    for (char c : base64)
        if (Base64DigitValue(c) >= 0) ++digits;
    return digits * 3 / 4;
}

std::string PhotoFormatOf(std::string_view base64, std::string_view type) {
    // Padding ends the data: what follows it is no part of the photo.
    const std::string start = DecodeBase64(base64.substr(0, base64.find('=')), 16);
    for (const TMagic& magic : kMagic)
        if (start.size() >= magic.Offset + magic.Bytes.size() && start.compare(magic.Offset, magic.Bytes.size(), magic.Bytes) == 0)
            return std::string(magic.Format);
    std::string format = AsciiUpper(TrimView(type));
    if (format.rfind("IMAGE/", 0) == 0) format.erase(0, 6);
    if (format == "JPG") format = "JPEG";
    return format;
}

TTargetCheck::TTargetCheck(TTargetProgram program, bool dropPhotos) : rule_(TargetRuleOf(program)), dropPhotos_(dropPhotos) {
    if (rule_ != nullptr && rule_->MaxCardBytes == 0 && rule_->MaxPhotoBytes == 0 && rule_->PhotoFormats.empty())
        rule_ = nullptr;
}

TTargetCheck::TPhotoFaults TTargetCheck::PhotoFaultsOf(const TCardProperty& property) const {
    TPhotoFaults faults;
    if (rule_ == nullptr || !AsciiEqualsIgnoreCase(property.Name(), "PHOTO") || property.ComponentCount() == 0 ||
        property.ValueCount(0) == 0)
        return faults;
    bool base64 = false;
    std::string_view type;
    for (size_t k = 0; k < property.ParamCount(); ++k) {
        const TCardParam param = property.Param(k);
        const std::string_view paramName = TrimView(param.Name());
        if (param.ValueCount() == 0) {
            if (AsciiEqualsIgnoreCase(paramName, "BASE64")) base64 = true;
            else type = paramName;
        } else if (AsciiEqualsIgnoreCase(paramName, "ENCODING")) {
            const std::string_view encoding = TrimView(param.Value(0));
            base64 = AsciiEqualsIgnoreCase(encoding, "b") || AsciiEqualsIgnoreCase(encoding, "BASE64");
        } else if (AsciiEqualsIgnoreCase(paramName, "TYPE")) {
            type = param.Value(0);
        }
    }
    if (!base64) return faults;  // a link: the program fetches it, or not, as it can
    const std::string_view data = property.Value(0, 0);
    faults.TooLarge = rule_->MaxPhotoBytes > 0 && Base64DecodedSize(data) > rule_->MaxPhotoBytes;
    faults.Format = !rule_->PhotoFormats.empty() && !HasFormat(rule_->PhotoFormats, PhotoFormatOf(data, type));
    return faults;
}

bool TTargetCheck::WithoutRefusedPhotos(const TCard& card, TCard& out) const {
    if (!dropPhotos_ || rule_ == nullptr) return false;
    bool refused = false;
    for (size_t i = 0; i < card.PropertyCount() && !refused; ++i) refused = PhotoFaultsOf(card.Property(i)).Any();
    if (!refused) return false;
    out.Clear();
    for (size_t i = 0; i < card.PropertyCount(); ++i) {
        const TCardProperty property = card.Property(i);
        if (PhotoFaultsOf(property).Any()) continue;
        out.AddProperty(property.Group(), property.Name());
        for (size_t k = 0; k < property.ParamCount(); ++k) {
            const TCardParam param = property.Param(k);
            out.AddParam(param.Name());
            for (size_t v = 0; v < param.ValueCount(); ++v) out.AddParamValue(param.Value(v));
        }
        for (size_t c = 0; c < property.ComponentCount(); ++c) {
            out.AddComponent();
            for (size_t v = 0; v < property.ValueCount(c); ++v) out.AddValue(property.Value(c, v));
        }
    }
    return true;
}

void TTargetCheck::Add(const TCard& card, std::string_view written, int64_t row, std::string_view name) {
    if (rule_ == nullptr) return;
    if (rule_->MaxCardBytes > 0 && written.size() > rule_->MaxCardBytes) largeCards_.Add(row, name);
    for (size_t i = 0; i < card.PropertyCount(); ++i) {
        const TPhotoFaults faults = PhotoFaultsOf(card.Property(i));
        if (faults.TooLarge) largePhotos_.Add(row, name);
        if (faults.Format) photoFormats_.Add(row, name);
    }
}

void TTargetCheck::AppendWarnings(TStringArray& warnings) const {
    if (rule_ == nullptr) return;
    const std::string title(rule_->Title);
    if (largeCards_.Count() > 0)
        warnings.push_back("Карточки больше " + SizeText(rule_->MaxCardBytes) + ", которые " + title +
                           " не примет (уменьшите фото или заметки): " + std::to_string(largeCards_.Count()) +
                           largeCards_.Text());
    if (largePhotos_.Count() > 0)
        warnings.push_back("Фото больше " + SizeText(rule_->MaxPhotoBytes) + ", которые " + title +
                           (dropPhotos_ ? " не примет, удалены из карточек: " : " не примет, оставлены в карточках (уменьшите их): ") +
                           std::to_string(largePhotos_.Count()) +
                           largePhotos_.Text());
    if (photoFormats_.Count() > 0) {
        std::string formats;
        std::string_view rest = rule_->PhotoFormats;
        while (!rest.empty()) {
            const size_t bar = rest.find('|');
            formats += (formats.empty() ? "" : ", ") + std::string(rest.substr(0, bar));
            rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
        }
        warnings.push_back("Фото в формате, который " + title + " не показывает (нужен " + formats +
                           (dropPhotos_ ? "), удалены из карточек: " : "), оставлены в карточках: ") +
                           std::to_string(photoFormats_.Count()) + photoFormats_.Text());
    }
}
