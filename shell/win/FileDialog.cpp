/*
 * Runs the open and save dialogs and turns their results into full paths. Each chooser tries the
 * COM item dialog first; an empty outer optional means it could not be set up, and only then does
 * the common dialog run. A result that is present but holds nothing is final, so a cancelled
 * dialog is not followed by a second one. Saving takes and returns a zero-based type index,
 * shifted by one for the dialogs, and both ways finish the path through WithTypeExtension.
 */
#include "win/FileDialog.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <optional>

#include "win/Com.h"
#include "win/UniqueHandle.h"

namespace win {

namespace {

template <typename Request>
HWND OwnerOf(const Request& request) noexcept {
    return request.owner != nullptr ? request.owner : ::GetActiveWindow();
}

// "label\0pattern\0" for each type, and a final null: the classic dialogs' filter.
std::wstring ClassicFilter(std::span<const FileType> types) {
    std::wstring filter;
    for (const FileType& type : types) {
        filter.append(type.label).push_back(L'\0');
        filter.append(type.pattern).push_back(L'\0');
    }
    filter.push_back(L'\0');
    return filter;
}

// The newer dialog. No result when it cannot be had on this system (or
// without COM on this thread); then the classic dialog stands in.
std::optional<std::vector<std::wstring>> ChooseWithItemDialog(const OpenFileRequest& request) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  dialog.put_void()))) {
        return std::nullopt;
    }
    // The dialog's own options are read first, so that the flags are added to them and do not
    // replace them. FOS_FORCEFILESYSTEM limits the choice to file system items, which the request
    // for SIGDN_FILESYSPATH below relies on.
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT))) {
        return std::nullopt;
    }
    std::vector<COMDLG_FILTERSPEC> filters;
    filters.reserve(request.types.size());
    for (const FileType& type : request.types) {
        filters.push_back({type.label, type.pattern});
    }
    // Nothing has been on screen yet, so a failure up to here can still hand over to the classic
    // dialog. From Show on, every return is a vector, even if empty, and ends the request.
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data())) ||
        FAILED(dialog->SetDefaultExtension(request.defaultExtension)) || FAILED(dialog->SetTitle(request.title))) {
        return std::nullopt;
    }

    std::vector<std::wstring> paths;
    if (FAILED(dialog->Show(OwnerOf(request)))) {
        return paths;  // cancelled, or failed: nothing chosen either way
    }
    ComPtr<IShellItemArray> items;
    DWORD count = 0;
    if (FAILED(dialog->GetResults(items.put())) || FAILED(items->GetCount(&count))) {
        return paths;
    }
    paths.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        UniqueCoTaskMemString path;
        if (SUCCEEDED(items->GetItemAt(i, item.put())) &&
            SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) && path) {
            paths.emplace_back(path.get());
        }
    }
    return paths;
}

std::vector<std::wstring> ChooseWithClassicDialog(const OpenFileRequest& request) {
    // OPENFILENAMEW holds only pointers to the filter and the selection buffer, so both strings
    // must outlive the call.
    const std::wstring filter = ClassicFilter(request.types);

    // Room for a long selection: a folder and thousands of names.
    std::wstring selection(65536, L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = OwnerOf(request);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = selection.data();
    ofn.nMaxFile = static_cast<DWORD>(selection.size());
    ofn.lpstrTitle = request.title;
    ofn.lpstrDefExt = request.defaultExtension;
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn)) {
        return {};
    }
    // Passes the whole buffer, nulls included, because the names of a multiple selection lie
    // behind the first null; c_str() would give the folder alone.
    return SplitOpenFileSelection(selection);
}

// The outer optional tells whether the dialog could be used, the inner one whether a file was
// chosen. Returning std::nullopt sends the caller to the classic dialog, while returning an empty
// `choice` ends the request with nothing chosen.
std::optional<std::optional<SaveChoice>> SaveWithItemDialog(const SaveFileRequest& request) {
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                  dialog.put_void()))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST |
                                  FOS_NOREADONLYRETURN))) {
        return std::nullopt;
    }
    std::vector<COMDLG_FILTERSPEC> filters;
    filters.reserve(request.types.size());
    for (const FileType& type : request.types) {
        filters.push_back({type.label, type.pattern});
    }
    // The index is in range because ChooseFileToSave checks it before either dialog runs. The view
    // is copied into a string since the dialog takes null-ended text.
    const std::wstring extension(PatternExtension(request.types[request.type].pattern));
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(filters.size()), filters.data())) ||
        FAILED(dialog->SetFileTypeIndex(static_cast<UINT>(request.type + 1))) ||
        FAILED(dialog->SetDefaultExtension(extension.c_str())) || FAILED(dialog->SetTitle(request.title)) ||
        FAILED(dialog->SetFileName(request.fileName))) {
        return std::nullopt;
    }

    std::optional<SaveChoice> choice;
    if (FAILED(dialog->Show(OwnerOf(request)))) {
        return choice;  // cancelled, or failed: nothing chosen either way
    }
    ComPtr<IShellItem> item;
    UniqueCoTaskMemString path;
    UINT type = 0;
    // The type index comes back one-based; the range check keeps type - 1 from wrapping at 0 or
    // running past the request's types.
    if (FAILED(dialog->GetResult(item.put())) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, path.put())) ||
        !path || FAILED(dialog->GetFileTypeIndex(&type)) || type < 1 || type > request.types.size()) {
        return choice;
    }
    choice = SaveChoice{WithTypeExtension(path.get(), request.types[type - 1].pattern), type - 1};
    return choice;
}

std::optional<SaveChoice> SaveWithClassicDialog(const SaveFileRequest& request) {
    const std::wstring filter = ClassicFilter(request.types);
    std::wstring file(32768, L'\0');
    file.assign(request.fileName).resize(32768, L'\0');
    const std::wstring extension(PatternExtension(request.types[request.type].pattern));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = OwnerOf(request);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.type + 1);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = request.title;
    ofn.lpstrDefExt = extension.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN;
    if (!::GetSaveFileNameW(&ofn) || ofn.nFilterIndex < 1 || ofn.nFilterIndex > request.types.size()) {
        return std::nullopt;
    }
    const std::size_t type = ofn.nFilterIndex - 1;
    return SaveChoice{WithTypeExtension(file.c_str(), request.types[type].pattern), type};
}

}  // namespace

std::optional<SaveChoice> ChooseFileToSave(const SaveFileRequest& request) {
    if (request.types.empty() || request.type >= request.types.size()) {
        return std::nullopt;
    }
    if (auto choice = SaveWithItemDialog(request)) {
        return std::move(*choice);
    }
    return SaveWithClassicDialog(request);
}

// The result is a view into the caller's pattern and lasts only as long as that text. "*.dat"
// gives "dat"; "*.*" and "*.dat;*.txt" give nothing, because a further wildcard or a semicolon
// leaves no single extension to add.
std::wstring_view PatternExtension(std::wstring_view pattern) noexcept {
    constexpr std::wstring_view kAny = L"*.";
    if (!pattern.starts_with(kAny) || pattern.find_first_of(L"*?;", kAny.size()) != std::wstring_view::npos) {
        return {};
    }
    return pattern.substr(kAny.size());
}

std::wstring WithTypeExtension(std::wstring path, std::wstring_view pattern) {
    const std::wstring_view extension = PatternExtension(pattern);
    const std::size_t name = path.find_last_of(L"\\/");
    const std::size_t dot = path.rfind(L'.');
    // After a separator, a dot counts only if it lies in the name and is not its first character.
    // In C:\a.b\data the separator is at 6 and the dot at 4, so the folder's dot is ignored and
    // "*.dat" makes it C:\a.b\data.dat.
    const bool hasExtension = dot != std::wstring::npos && (name == std::wstring::npos || dot > name + 1);
    if (!hasExtension && !extension.empty() && !path.empty()) {
        path.push_back(L'.');
        path.append(extension);
    }
    return path;
}

std::vector<std::wstring> ChooseFilesToOpen(const OpenFileRequest& request) {
    if (auto paths = ChooseWithItemDialog(request)) {
        return std::move(*paths);
    }
    return ChooseWithClassicDialog(request);
}

std::vector<std::wstring> SplitOpenFileSelection(std::wstring_view selection) {
    // Takes the text up to the next null, and steps past that null.
    const auto next = [&selection]() {
        // When no null is left, find returns npos and the two min calls clamp it to the end of the
        // view. Further calls then return empty text, so the loop below ends even without the
        // closing nulls.
        const std::size_t end = std::min(selection.find(L'\0'), selection.size());
        const std::wstring_view text = selection.substr(0, end);
        selection.remove_prefix(std::min(end + 1, selection.size()));
        return text;
    };

    std::vector<std::wstring> paths;
    const std::wstring_view first = next();
    if (first.empty()) {
        return paths;
    }
    for (std::wstring_view name = next(); !name.empty(); name = next()) {
        std::wstring& path = paths.emplace_back(first);
        // A drive's root, such as C:\, already ends in a backslash.
        if (path.back() != L'\\') {
            path.push_back(L'\\');
        }
        path.append(name);
    }
    if (paths.empty()) {
        paths.emplace_back(first);  // a single file: its full path
    }
    return paths;
}

}  // namespace win
