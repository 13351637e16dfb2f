#pragma once
// The system's open-file and save-file dialogs.

#include <windows.h>

#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct FileType {
    const wchar_t* label;    // shown in the dialog's type list
    const wchar_t* pattern;  // e.g. L"*.dat"
};

struct OpenFileRequest {
    HWND owner;                        // null: the thread's active window
    const wchar_t* title;
    std::span<const FileType> types;
    const wchar_t* defaultExtension;   // without the dot; completes a name typed without one
};

// Shows the open-file dialog for existing files, several at once, with no
// read-only check box: the newer dialog where the system has it, the classic
// one otherwise. Returns the full path of every chosen file, in the order the
// dialog reports them; none when the user cancels or the dialog fails.
std::vector<std::wstring> ChooseFilesToOpen(const OpenFileRequest& request);

struct SaveFileRequest {
    HWND owner;                        // null: the thread's active window
    const wchar_t* title;
    std::span<const FileType> types;   // each pattern one "*.ext"
    std::size_t type;                  // the type chosen at first
    const wchar_t* fileName;           // the name offered at first, without a folder
};

struct SaveChoice {
    std::wstring path;
    std::size_t type;  // index into the request's types
};

// Shows the save-file dialog, which asks before a file is replaced: the newer
// dialog where the system has it, the classic one otherwise. A name typed
// without an extension gets the chosen type's. Nothing when the user cancels
// or the dialog fails.
std::optional<SaveChoice> ChooseFileToSave(const SaveFileRequest& request);

// The extension of a "*.ext" pattern, without the dot; empty for any other.
std::wstring_view PatternExtension(std::wstring_view pattern) noexcept;

// `path` with the extension of `pattern` added when its name has none.
std::wstring WithTypeExtension(std::wstring path, std::wstring_view pattern);

// The chosen files as the classic dialog hands them back: either one full
// path, or a folder followed by the names in it, each text ended by a null
// and the whole by a second null.
std::vector<std::wstring> SplitOpenFileSelection(std::wstring_view selection);

}  // namespace win
