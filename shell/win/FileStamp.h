#pragma once
// What tells that a file is still the one that was read: its size and its
// last-write time, as the file system keeps them.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace win {

struct FileStamp {
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;  // FILETIME, 100 ns since 1601

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of an existing file; nothing when it is gone or cannot be asked.
inline std::optional<FileStamp> StampOf(const std::wstring& path) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return FileStamp{
        .size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
        .lastWrite = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime,
    };
}

}  // namespace win
