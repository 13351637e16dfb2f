#include "DroppedFiles.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

bool IsTrackFileName(const std::wstring& name) noexcept {
    constexpr std::wstring_view kExtension = L".dat";
    if (name.size() < kExtension.size()) {
        return false;
    }
    return std::equal(kExtension.begin(), kExtension.end(), name.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                      [](wchar_t wanted, wchar_t c) { return (c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c) == wanted; });
}

std::vector<std::wstring> TrackFilesInDrop(const std::vector<std::wstring>& dropped) {
    std::vector<std::wstring> files;
    for (const std::wstring& path : dropped) {
        std::error_code error;
        if (!fs::is_directory(fs::path(path), error)) {
            if (IsTrackFileName(path)) {
                files.push_back(path);
            }
            continue;
        }
        std::vector<std::wstring> inFolder;
        for (fs::directory_iterator entry(fs::path(path), error), end; !error && entry != end; entry.increment(error)) {
            std::error_code ignored;
            if (IsTrackFileName(entry->path().filename().native()) && entry->is_regular_file(ignored)) {
                inFolder.push_back(entry->path().native());
            }
        }
        if (error) {
            continue;  // an unreadable folder gives nothing
        }
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), std::make_move_iterator(inFolder.begin()), std::make_move_iterator(inFolder.end()));
    }
    return files;
}
