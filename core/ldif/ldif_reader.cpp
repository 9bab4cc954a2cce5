#include "core/ldif/ldif_reader.h"

#include "base/ascii_case.h"
#include "base/charset.h"
#include "base/text.h"

namespace {

// The text of decoded bytes: UTF-8 as it is, any other bytes as Windows-1251.
std::string TextOfBytes(std::string bytes) {
    if (IsValidUtf8(bytes)) return bytes;
    return ConvertToUtf8(bytes, "CP1251");
}

// Hands out the logical lines of an LDIF text: folded lines joined, line ends (LF or CR LF) left out.
class TLdifLines {
public:
    explicit TLdifLines(std::string_view text) : text_(text) {}

    // The next logical line into `line`; false at the end of the text.
    bool Next(std::string& line) {
        if (at_ >= text_.size()) return false;
        line.assign(Physical());
        while (at_ < text_.size() && text_[at_] == ' ') {
            ++at_;
            line += Physical();
        }
        return true;
    }

private:
    // The physical line at at_, without its end; at_ moves past the end.
    std::string_view Physical() {
        const size_t end = text_.find('\n', at_);
        std::string_view line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        return line;
    }

    std::string_view text_;
    size_t at_ = 0;
};

// Splits "name[;options]:[:|<] value" into the record's value; false for a line without ':'.
bool ParseValueLine(std::string_view line, TLdifValue& value) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = TrimView(line.substr(0, colon));
    name = name.substr(0, name.find(';'));
    value.Name = AsciiLower(TrimView(name));
    std::string_view rest = line.substr(colon + 1);
    value.Base64.clear();
    value.Url = false;
    if (rest.starts_with(':')) {
        // The base64 text is kept as its alphabet alone, so it can be written on as it is.
        for (char c : rest.substr(1))
            if (Base64DigitValue(c) >= 0 || c == '=') value.Base64.push_back(c);
        value.Text = TextOfBytes(DecodeBase64(value.Base64));
        if (value.Base64.empty()) value.Base64 = "=";  // an empty "::" value is still base64
        return true;
    }
    if (rest.starts_with('<')) {
        value.Url = true;
        rest.remove_prefix(1);
    }
    value.Text = TextOfBytes(std::string(TrimView(rest)));
    return true;
}

}  // namespace

void ReadLdifRecords(std::string_view text, const std::function<void(const TLdifRecord&)>& take, TLdifCounts& counts) {
    TLdifLines lines(text);
    TLdifRecord record;
    size_t used = 0;  // values of `record` in use; the others keep their storage for the next record
    bool change = false;
    bool anyRecord = false;
    auto finish = [&] {
        if (used == 0) return;
        record.resize(used);
        if (change) ++counts.ChangeRecords;
        else take(record);
        anyRecord = true;
        used = 0;
        change = false;
    };
    std::string line;
    while (lines.Next(line)) {
        if (line.empty()) {
            finish();
            continue;
        }
        if (line[0] == '#') continue;
        if (record.size() == used) record.emplace_back();
        TLdifValue& value = record[used];
        if (!ParseValueLine(line, value)) {
            // A "-" ends one change of a modify record; anything else is a line that is not LDIF.
            if (!change) ++counts.BadLines;
            continue;
        }
        if (!anyRecord && used == 0 && value.Name == "version") continue;
        if (value.Name == "changetype") change = true;
        ++used;
    }
    finish();
}
