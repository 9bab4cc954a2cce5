#include "core/vcard_in/vcf_file_text.h"

#include "core/text_file.h"

using namespace std::string_view_literals;

bool DecodeVcfByteOrderMark(std::string_view bytes, std::string& converted, std::string_view& text) {
    text = bytes;
    const bool unicode = text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv);
    if (unicode) {
        converted = DecodeByteOrderMark(std::string(text));
        text = converted;
    } else if (text.starts_with("\xEF\xBB\xBF"sv)) {
        text.remove_prefix(3);
    }
    return unicode;
}

TVcfMemoryText::TVcfMemoryText(std::string bytes) : bytes_(std::move(bytes)) {
    unicode_ = DecodeVcfByteOrderMark(bytes_, converted_, text_);
}

TVcfFileText::TVcfFileText(const std::string& path) : file_(path) {
    unicode_ = DecodeVcfByteOrderMark(file_.View(), converted_, text_);
}
