// The whole-file read on the host's file interface. The file is opened for
// reading only: the tool never writes a track file, and asking for write
// access would refuse read-only files and files that another program holds
// open for writing.

#include "track/TrackLoader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace track {
namespace {

#ifdef _WIN32

class OpenFile final : public ByteSource {
public:
    explicit OpenFile(const Text& path)
        : handle_(CreateFileW(path.c_str(), FILE_READ_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenFile() {
        if (IsOpen()) CloseHandle(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

    std::optional<std::uint64_t> Size() override {
        DWORD high = 0;
        SetLastError(NO_ERROR);
        const DWORD low = GetFileSize(handle_, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return std::nullopt;
        return static_cast<std::uint64_t>(high) << 32 | low;
    }

    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        DWORD received = 0;
        if (!ReadFile(handle_, into, count, &received, nullptr)) return 0;
        return received;
    }

private:
    HANDLE handle_;
};

#else

class OpenFile final : public ByteSource {
public:
    explicit OpenFile(const Text& path) {
        // Non-blocking, so that a FIFO given by mistake cannot hang the open.
        descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat status {};
        if (descriptor_ >= 0 && (fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(descriptor_);
            descriptor_ = -1;
        }
        size_ = descriptor_ >= 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }
    ~OpenFile() {
        if (IsOpen()) close(descriptor_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }

    std::optional<std::uint64_t> Size() override { return size_; }

    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        for (;;) {
            const ssize_t got = read(descriptor_, into, count);
            if (got >= 0) return static_cast<std::uint32_t>(got);
            if (errno != EINTR) return 0;
        }
    }

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};

#endif

}  // namespace

std::unique_ptr<ByteSource> OpenForReading(const Text& path) {
    // The system calls take the path up to its first NUL: never let an
    // embedded one quietly name another file.
    if (path.find(Char(0)) != Text::npos) return nullptr;
    auto file = std::make_unique<OpenFile>(path);
    if (!file->IsOpen()) return nullptr;
    return file;
}

WholeFile ReadWholeFile(const Text& path) {
    const auto file = OpenForReading(path);
    if (!file) return {};
    return ReadWholeSource(*file);
}

}  // namespace track
