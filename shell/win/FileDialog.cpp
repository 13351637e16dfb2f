#include "win/FileDialog.h"

#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <optional>

#include "win/Com.h"
#include "win/UniqueHandle.h"

namespace win {

namespace {

HWND OwnerOf(const OpenFileRequest& request) noexcept {
    return request.owner != nullptr ? request.owner : ::GetActiveWindow();
}

// The newer dialog. No result when it cannot be had on this system (or
// without COM on this thread); then the classic dialog stands in.
std::optional<std::vector<std::wstring>> ChooseWithItemDialog(const OpenFileRequest& request) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  dialog.put_void()))) {
        return std::nullopt;
    }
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
    // "label\0pattern\0" for each type, and a final null.
    std::wstring filter;
    for (const FileType& type : request.types) {
        filter.append(type.label).push_back(L'\0');
        filter.append(type.pattern).push_back(L'\0');
    }
    filter.push_back(L'\0');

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
    return SplitOpenFileSelection(selection);
}

}  // namespace

std::vector<std::wstring> ChooseFilesToOpen(const OpenFileRequest& request) {
    if (auto paths = ChooseWithItemDialog(request)) {
        return std::move(*paths);
    }
    return ChooseWithClassicDialog(request);
}

std::vector<std::wstring> SplitOpenFileSelection(std::wstring_view selection) {
    // Takes the text up to the next null, and steps past that null.
    const auto next = [&selection]() {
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
