#include "core/inputs/input_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/ascii_case.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/platform.h"
#include "formats/xlsx/zip_reader.h"
#include "workbook/spread_registry.h"

namespace {

namespace fs = std::filesystem;

std::string Named(const char* message, const std::string& name) {
    std::string text = message;
    const size_t at = text.find("%s");
    return text.replace(at, 2, name);
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(PathFromUtf8(path), error);
}

bool IsArchive(const std::string& path) { return LowerCaseExtension(path) == ".zip" && !IsFolder(path); }

// The last part of a name with '/' or '\' between its folders.
std::string LastPart(std::string_view name) {
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    const size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

void AddFolder(const std::string& path, std::vector<TInputItem>& inputs) {
    std::vector<TInputItem> found;
    std::error_code error;
    for (fs::directory_iterator at(PathFromUtf8(path), error), end; !error && at != end; at.increment(error)) {
        std::error_code typeError;
        if (!at->is_regular_file(typeError)) continue;
        const std::string name = at->path().filename().string();
        if (name.starts_with('.')) continue;
        const TInputKind kind = InputKindOf(name);
        if (kind == TInputKind::Other) continue;
        found.push_back(TInputItem{name, at->path().string(), kind, false, {}});
    }
    if (error)
        throw Exception("Не удалось прочитать папку «" + path + "»: проверьте, что она существует и доступна для чтения. Причина: " +
                        error.message());
    if (found.empty()) throw Exception(Named(kNoInputsInFolderMessage, path));
    std::sort(found.begin(), found.end(), [](const TInputItem& a, const TInputItem& b) { return a.Name < b.Name; });
    for (TInputItem& item : found) inputs.push_back(std::move(item));
}

void AddArchive(const std::string& path, std::vector<TInputItem>& inputs) {
    const TMappedFile file(path);
    TStreamUnzipper unzipper(file.View(), path);
    std::vector<TInputItem> found;
    uint64_t total = 0;
    auto want = [&](const TFullZipFileEntry& entry) {
        if (entry.IsDirectory() || entry.IsLink()) return false;
        const std::string name = entry.UTF8ArchiveFileName();
        const std::string last = LastPart(name);
        if (last.starts_with("._") || name.starts_with("__MACOSX/")) return false;
        const TInputKind kind = InputKindOf(last);
        if (kind != TInputKind::Vcf && kind != TInputKind::Ldif) return false;
        total += entry.Size;
        if (total > kMaxArchiveCardBytes) throw Exception(Named(kArchiveTooLargeMessage, path), TErrorKind::TooLarge);
        return true;
    };
    try {
        unzipper.ExtractEach(want, [&](const TFullZipFileEntry& entry, std::string& bytes) {
            const std::string last = LastPart(entry.UTF8ArchiveFileName());
            found.push_back(TInputItem{last, path, InputKindOf(last), true, std::move(bytes)});
        });
    } catch (const EZipError& e) {
        // Not a workbook: the advice is the archive's own.
        throw Exception(Named(kArchiveDamagedMessage, path) + e.what());
    }
    if (found.empty()) throw Exception(Named(kNoCardsInArchiveMessage, path));
    std::stable_sort(found.begin(), found.end(), [](const TInputItem& a, const TInputItem& b) { return a.Name < b.Name; });
    for (TInputItem& item : found) inputs.push_back(std::move(item));
}

}  // namespace

bool IsInputCollection(const std::string& path) { return IsFolder(path) || IsArchive(path); }

std::string InputDisplayName(const std::string& path) { return LastPart(path); }

std::vector<TInputItem> ExpandInputs(const TStringArray& paths, const TConvertOptions& options) {
    std::vector<TInputItem> inputs;
    for (const std::string& path : paths) {
        if (IsFolder(path)) AddFolder(path, inputs);
        else if (IsArchive(path)) AddArchive(path, inputs);
        // A kind the options set is that of the one file given.
        else inputs.push_back(TInputItem{LastPart(path), path, paths.size() == 1 ? InputKindFor(path, options) : InputKindOf(path), false, {}});
    }
    return inputs;
}
