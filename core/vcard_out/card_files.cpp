#include "core/vcard_out/card_files.h"

#include <cstring>
#include <vector>

#include "contacts/vocabulary.h"
#include "core/input_kind.h"
#include "core/text_file.h"
#include "formats/xlsx/zip_writer.h"
#include "base/ascii_case.h"
#include "base/errors.h"
#include "base/output_file.h"
#include "base/platform.h"

namespace {

constexpr size_t kFlushSize = 1 << 18;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
    throw Exception(what + " \"" + path + "\": " + ErrorText(error));
}

bool IsReservedDeviceName(std::string_view base) {
    static const std::string_view names[] = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view name : names)
        if (AsciiEqualsIgnoreCase(base, name)) return true;
    if (base.size() == 4 && (AsciiEqualsIgnoreCase(base.substr(0, 3), "COM") || AsciiEqualsIgnoreCase(base.substr(0, 3), "LPT")))
        return base[3] >= '0' && base[3] <= '9';
    return false;
}

std::string_view TrimDotsAndSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == '.' || text.front() == ' ')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string SafeFileStem(std::string_view displayName) {
    std::string stem;
    stem.reserve(displayName.size());
    for (char c : displayName) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool reserved = u < 32 || u == 127 || std::strchr("<>:\"/\\|?*", c) != nullptr;
        stem.push_back(reserved ? '_' : c);
    }
    std::string_view view = TrimDotsAndSpaces(stem);
    if (view.size() > TCardFileNames::kMaxStemBytes) {
        size_t cut = TCardFileNames::kMaxStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(view[cut]) & 0xC0) == 0x80) --cut;
        view = TrimDotsAndSpaces(view.substr(0, cut));
    }
    std::string result(view);
    // CON, nul.txt, "com1 .x": Windows opens a device instead of a file.
    const size_t dot = result.find('.');
    std::string_view base = std::string_view(result).substr(0, dot);
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (!IsReservedDeviceName(base)) return result;
    const size_t end = base.size();
    return result.substr(0, end) + "_" + result.substr(end);
}

std::string TCardFileNames::Next(std::string_view displayName, int64_t cardNumber) {
    std::string stem = SafeFileStem(displayName);
    if (stem.empty()) stem = "Contact " + std::to_string(cardNumber);
    std::string name = stem + ".vcf";
    if (used_.insert(FoldContactCase(name)).second) return name;
    // Numbering goes on from where it stopped for this name, so many alike names stay linear.
    int64_t& next = nextNumber_[FoldContactCase(stem)];
    if (next < 2) next = 2;
    do {
        name = stem + " (" + std::to_string(next++) + ").vcf";
    } while (!used_.insert(FoldContactCase(name)).second);
    return name;
}

bool NeedsCardSink(const TConvertOptions& options) {
    return options.VcardVersion != TVcardVersion::V30 || options.OneFilePerContact || !options.PhoneRegion.empty() ||
           options.VcardForm.Any() || options.Target != TTargetProgram::Other;
}

// A folder of files built under a temporary name beside the target and renamed to it at the end;
// removed with everything in it when it is never committed.
class TCardFolder {
public:
    explicit TCardFolder(const std::string& target) : target_(target) {
        while (target_.size() > 1 && std::strchr(kPathSeparators, target_.back()) != nullptr) target_.pop_back();
        const TPathStatus existing = StatusOfPath(target_);
        if (existing.Exists) {
            if (!existing.Directory)
                throw Exception("Файл «" + target_ + "» уже существует: для карточек по одной в файле нужна папка");
            if (!IsEmptyFolder(target_))
                throw Exception("Папка «" + target_ + "» уже существует и не пуста: выберите другое имя");
        }
        temp_ = TemporaryNameBeside(target_);
        int error = 0;
        if (!CreateTemporaryFolder(temp_, error))
            Fail("Cannot create a temporary folder in", FolderOfPath(target_), error);
    }

    ~TCardFolder() {
        if (committed_) return;
        for (const std::string& name : files_) RemoveFile(temp_ + "/" + name);
        RemoveFolder(temp_);
    }

    TCardFolder(const TCardFolder&) = delete;
    TCardFolder& operator=(const TCardFolder&) = delete;

    void Write(const std::string& name, std::string_view bytes) {
        const std::string path = temp_ + "/" + name;
        int error = 0;
        const TFileHandle file = CreateNewFile(path, error);
        if (file == kNoFile) Fail("Cannot write file", target_ + "/" + name, error);
        files_.push_back(name);
        if (!FileWrite(file, bytes.data(), bytes.size(), error)) {
            CloseFile(file);
            Fail("Cannot write file", target_ + "/" + name, error);
        }
        error = CloseFileChecked(file);
        if (error != 0) Fail("Cannot write file", target_ + "/" + name, error);
    }

    void Commit() {
        // The usual permissions of a new folder, not the private ones of a temporary one.
        int error = SetNewFolderPermissions(temp_);
        if (error != 0) Fail("Cannot write folder", target_, error);
        error = ReplacePath(temp_, target_);
        if (error != 0) Fail("Cannot write folder", target_, error);
        committed_ = true;
    }

private:
    std::string target_;
    std::string temp_;
    std::vector<std::string> files_;
    bool committed_ = false;
};

TCardSink::TCardSink(const std::string& outputPath, const TConvertOptions& options)
    : path_(outputPath), writer_(options.VcardVersion, options.VcardCharset, options.VcardForm),
      targetCheck_(options.Target, options.DropRefusedPhotos), utf8Fallback_(options.Target != TTargetProgram::Other) {
    if (!options.PhoneRegion.empty()) phones_.emplace(options.PhoneRegion);
    if (!options.OneFilePerContact) {
        target_ = TTarget::OneFile;
        file_.emplace(outputPath);
        buffer_.reserve(kFlushSize + 16384);
    } else if (OutputKindFor(outputPath, options) == TOutputKind::Zip) {
        target_ = TTarget::Zip;
        TOutputFile probe(outputPath);  // the archive's folder must take a file before any work is done
    } else {
        target_ = TTarget::Folder;
        folder_ = std::make_unique<TCardFolder>(outputPath);
    }
}

TCardSink::~TCardSink() = default;

void TCardSink::Add(TCard& card, int64_t row) {
    ++cards_;
    if (phones_) {
        for (size_t i = 0; i < card.PropertyCount(); ++i) {
            const TCardProperty property = card.Property(i);
            if (!AsciiEqualsIgnoreCase(property.Name(), "TEL")) continue;
            text_.clear();
            property.AppendText(text_);
            if (text_.empty()) continue;
            formatted_.clear();
            if (phones_->Format(text_, formatted_)) {
                card.SetText(i, formatted_);
                continue;
            }
            ++phonesKept_;
            text_.clear();
            const size_t fn = card.FindUngrouped("FN");
            if (fn < card.PropertyCount()) card.Property(fn).AppendText(text_);
            phonesKeptIn_.Add(row, text_);
        }
    }
    // A file of its own is named from the card's FN.
    text_.clear();
    if (target_ != TTarget::OneFile) {
        const size_t fn = card.FindUngrouped("FN");
        if (fn < card.PropertyCount()) card.Property(fn).AppendText(text_);
    }
    encoded_.clear();
    bool utf8Written = false;
    const TCard& written = targetCheck_.WithoutRefusedPhotos(card, kept_) ? kept_ : card;
    writer_.Append(encoded_, written, cards_, utf8Fallback_ ? &utf8Written : nullptr);
    if (target_ == TTarget::OneFile && (targetCheck_.Active() || utf8Written)) {
        const size_t fn = card.FindUngrouped("FN");
        text_.clear();
        if (fn < card.PropertyCount()) card.Property(fn).AppendText(text_);
    }
    targetCheck_.Add(card, encoded_, row, text_);
    if (utf8Written) utf8WrittenIn_.Add(row, text_);
    Write(encoded_, text_);
}

void TCardSink::Write(std::string_view card, std::string_view displayName) {
    switch (target_) {
        case TTarget::OneFile:
            buffer_.append(card);
            if (buffer_.size() >= kFlushSize) {
                file_->Write(buffer_);
                buffer_.clear();
            }
            break;
        case TTarget::Folder:
            folder_->Write(names_.Next(displayName, cards_), card);
            break;
        case TTarget::Zip:
            zipData_.append(card);
            zipEntries_.emplace_back(names_.Next(displayName, cards_), zipData_.size());
            break;
    }
}

TStringArray TCardSink::Commit() {
    switch (target_) {
        case TTarget::OneFile:
            file_->Write(buffer_);
            file_->Commit();
            break;
        case TTarget::Folder:
            folder_->Commit();
            break;
        case TTarget::Zip: {
            TZipper zipper;
            zipper.UseLanguageEncoding = true;
            const TZipDateTime now = ZipDateTimeNow();
            size_t start = 0;
            for (const auto& [name, end] : zipEntries_) {
                TZipFileEntry& entry = zipper.Entries.AddFileEntry(std::string_view(zipData_).substr(start, end - start), name);
                entry.DateTime = now;
                entry.Attributes = 0100644;  // a regular file, rw-r--r--
                start = end;
            }
            std::string archive;
            zipper.SaveToStream(archive);
            WriteFileAtomically(path_, archive);
            break;
        }
    }
    TStringArray warnings;
    if (phonesKept_ > 0)
        warnings.push_back("Номера телефонов, не распознанные как номера (регион " + phones_->Region() +
                           "), оставлены как есть: " + std::to_string(phonesKept_) + phonesKeptIn_.Text());
    if (utf8WrittenIn_.Count() > 0)
        warnings.push_back("Значения с символами, которых нет в Windows-1251, записаны в UTF-8 (CHARSET=UTF-8) у контактов: " +
                           std::to_string(utf8WrittenIn_.Count()) + utf8WrittenIn_.Text());
    targetCheck_.AppendWarnings(warnings);
    return warnings;
}
