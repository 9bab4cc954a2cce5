#include "core/vcard_in/vcf_file_text.h"

#include "core/text_file.h"

using namespace std::string_view_literals;

TVcfFileText::TVcfFileText(const std::string& path) : file_(path) {
    text_ = file_.View();
    unicode_ = text_.starts_with("\xFF\xFE"sv) || text_.starts_with("\xFE\xFF"sv);
    if (unicode_) {
        converted_ = DecodeByteOrderMark(std::string(text_));
        text_ = converted_;
    } else if (text_.starts_with("\xEF\xBB\xBF"sv)) {
        text_.remove_prefix(3);
    }
}
