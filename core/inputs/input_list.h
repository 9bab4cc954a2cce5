#pragma once
// The inputs of one conversion, as the paths given name them: a file is one input; a folder is its
// files of the kinds we read (InputKindOf), in name order, not those of its subfolders nor hidden
// ones; a .zip archive is its vCard and LDIF entries in name order, read into memory (a Mac's
// "__MACOSX" copies and "._" files left out), their inflated bytes bounded as a whole.
#include <string>
#include <vector>

#include "core/input_kind.h"
#include "core/records.h"

// Raised for a folder or archive that holds nothing we read; %s names it.
inline constexpr const char* kNoInputsInFolderMessage = "В папке «%s» нет файлов CSV, XLS, XLSX, VCF или LDIF: выберите папку с файлами контактов";
inline constexpr const char* kNoCardsInArchiveMessage = "В архиве «%s» нет файлов VCF или LDIF: выберите архив с карточками контактов";
inline constexpr const char* kArchiveTooLargeMessage = "Архив «%s» слишком велик: распакованные карточки больше 512 МБ. Разделите его на несколько архивов";
// The reader's reason follows.
inline constexpr const char* kArchiveDamagedMessage =
    "Архив «%s» повреждён: распакуйте его другой программой и выберите папку с карточками. Причина: ";
inline constexpr size_t kMaxArchiveCardBytes = size_t{512} << 20;

struct TInputItem {
    std::string Name;   // the file's or the entry's name without its folders, as the user knows it
    std::string Path;   // the file; for an archive's entry, the archive
    TInputKind Kind = TInputKind::Other;
    bool Held = false;  // an archive's entry: its bytes are Bytes
    std::string Bytes;
};

// Whether a path is read as several inputs: a folder or a .zip archive.
bool IsInputCollection(const std::string& path);

// The inputs of the paths, in the order given; a file's kind by its name (the kind the options set
// when it is the one path given). Errors as reading the files raises them, and the messages above.
std::vector<TInputItem> ExpandInputs(const TStringArray& paths, const TConvertOptions& options);

// The name shown for a path: its last part.
std::string InputDisplayName(const std::string& path);
