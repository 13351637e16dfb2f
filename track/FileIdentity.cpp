#include "track/FileIdentity.h"

#include <system_error>
#include <vector>

#include "track/TrackFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace track {
namespace {

#ifdef _WIN32

// A handle opened only to ask about the file: no access to its data, every
// sharing mode, so that it is never in the way of another program.
class QueryHandle {
public:
    explicit QueryHandle(const Text& path)
        : handle_(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~QueryHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    QueryHandle(const QueryHandle&) = delete;
    QueryHandle& operator=(const QueryHandle&) = delete;

    HANDLE Get() const noexcept { return handle_; }

private:
    HANDLE handle_;
};

#endif

bool IsFolder(const Text& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const Text& path) {
    // The system calls take the path up to its first NUL: such a path names
    // no file of its own.
    if (path.empty() || path.find(Char(0)) != Text::npos) return std::nullopt;
#ifdef _WIN32
    const QueryHandle file(path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (file.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.Get(), &information)) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
#endif
}

std::optional<Text> InputOverwrittenBy(const Text& output, std::span<const Text> inputs) {
    const auto target = IdentifyFile(output);
    if (!target) return std::nullopt;
    const auto same = [&](const Text& path) { return IdentifyFile(path) == target; };
    for (const Text& input : inputs) {
        if (!IsFolder(input)) {
            if (same(input)) return input;
            continue;
        }
        // A folder is never written over; the files it gives are inputs.
        std::error_code error;
        for (const Text& file : TrackFilesInFolder(input, error)) {
            if (same(file)) return file;
        }
    }
    return std::nullopt;
}

}  // namespace track
