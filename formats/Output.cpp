#include "formats/Output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace formats {

namespace {

// The temporary file goes when the export is interrupted: Ctrl+C, Ctrl+Break
// or the console closed on Windows; SIGINT, SIGTERM or SIGHUP elsewhere (a
// signal that was ignored when the program started stays ignored). The
// interrupt then ends the program as it would have without it. Its name is
// kept where a signal handler may read it, in storage that lives as long as
// the process; it is named there only while the file exists. Between the
// file's creation and its name being kept, and while it is renamed or
// removed, an interrupt waits.
#ifdef _WIN32
wchar_t g_interruptPath[32768];  // the longest path Windows has
#else
char g_interruptPath[PATH_MAX];
#endif
std::atomic<bool> g_interruptArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32

SRWLOCK g_interruptLock = SRWLOCK_INIT;

// Runs on a thread of its own. The file may be open for writing: it goes when
// the process ends and its handle closes. The program then ends as Windows
// ends an interrupted console program, with STATUS_CONTROL_C_EXIT, before
// the export can go on (the lock stays held).
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    AcquireSRWLockExclusive(&g_interruptLock);
    if (g_interruptArmed.exchange(false)) {
        DeleteFileW(g_interruptPath);
    }
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// Holds interrupts back while the kept name and the file change together.
class InterruptsHeld {
public:
    InterruptsHeld() { AcquireSRWLockExclusive(&g_interruptLock); }
    ~InterruptsHeld() { ReleaseSRWLockExclusive(&g_interruptLock); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

void RemoveOnInterrupt() {
    static const bool installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    (void)installed;
}

#else

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Only what is safe in a signal handler: unlink, then the signal again with
// its default action, which ends the program as the signal would have (the
// shell's 128 + its number).
extern "C" void OnInterrupt(int number) {
    if (g_interruptArmed.exchange(false)) {
        ::unlink(g_interruptPath);
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
}

class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : kInterrupts) sigaddset(&held, number);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t before_;
};

void RemoveOnInterrupt() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        for (const int number : kInterrupts) sigaddset(&action.sa_mask, number);
        for (const int number : kInterrupts) {
            struct sigaction before {};
            if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
                sigaction(number, &action, nullptr);
            }
        }
        return true;
    }();
    (void)installed;
}

#endif

// Keeps the name for the handlers; an over-long one cannot be kept, and such
// a file is then left behind by an interrupt as before.
void ArmInterrupt(const track::Text& path) noexcept {
    if (path.size() < std::size(g_interruptPath)) {
        std::copy(path.begin(), path.end(), g_interruptPath);
        g_interruptPath[path.size()] = 0;
        g_interruptArmed = true;
    }
}

unsigned long LastErrorCode() noexcept {
#ifdef _WIN32
    return GetLastError();
#else
    return static_cast<unsigned long>(errno);
#endif
}

#ifdef _WIN32
// The length of the longest prefix of `data` that ends on a whole UTF-8
// sequence: a sequence cut by the end of the block waits for the next one.
std::size_t WholeUtf8Prefix(const char* data, std::size_t size) noexcept {
    std::size_t back = 0;
    while (back < size && back < 4) {
        const auto byte = static_cast<unsigned char>(data[size - 1 - back]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back + 1 ? size - 1 - back : size;
        }
        ++back;
    }
    return size;
}
#endif

}  // namespace

OutputBuffer::OutputBuffer(std::FILE* stream)
    : block_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      next_(block_.get()),
      end_(block_.get() + kCapacity),
      stream_(stream) {
#ifdef _WIN32
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
        console_ = handle;
    }
#endif
}

OutputBuffer::OutputBuffer(std::string& into)
    : block_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      next_(block_.get()),
      end_(block_.get() + kCapacity),
      memory_(&into) {}

OutputBuffer::OutputBuffer(SetAside& aside)
    : block_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      next_(block_.get()),
      end_(block_.get() + kCapacity),
      aside_(&aside) {}

bool OutputBuffer::Flush() {
    if (memory_ != nullptr || aside_ != nullptr) {
        const std::string_view buffered(block_.get(), static_cast<std::size_t>(next_ - block_.get()));
        if (memory_ != nullptr) {
            memory_->append(buffered);
        } else {
            aside_->Append(buffered);
        }
        next_ = block_.get();
        return true;
    }
    std::size_t size = static_cast<std::size_t>(next_ - block_.get());
    std::size_t kept = 0;
#ifdef _WIN32
    if (console_ != nullptr) {
        const std::size_t whole = WholeUtf8Prefix(block_.get(), size);
        kept = size - whole;
        size = whole;
    }
#endif
    if (!failed_ && size != 0) {
        Write(block_.get(), size);
    }
    std::memmove(block_.get(), block_.get() + size, kept);
    next_ = block_.get() + kept;
    if (!failed_ && console_ == nullptr && std::fflush(stream_) != 0) {
        failed_ = true;
        errorCode_ = LastErrorCode();
    }
    return !failed_;
}

void OutputBuffer::PutWhole(std::string_view bytes) {
    // A console takes whole characters only; memory gains nothing.
    if (memory_ != nullptr || aside_ != nullptr || console_ != nullptr || bytes.size() < kCapacity / 4) {
        Put(bytes);
        return;
    }
    Flush();
    if (!failed_) {
        Write(bytes.data(), bytes.size());
    }
}

void OutputBuffer::PutLarge(std::string_view bytes) {
    while (!bytes.empty()) {
        if (next_ == end_) {
            Flush();
        }
        const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(end_ - next_));
        std::memcpy(next_, bytes.data(), count);
        next_ += count;
        bytes.remove_prefix(count);
    }
}

bool OutputBuffer::Write(const char* data, std::size_t size) {
#ifdef _WIN32
    if (console_ != nullptr) {
        const auto length = static_cast<int>(size);
        const int wide = MultiByteToWideChar(CP_UTF8, 0, data, length, nullptr, 0);
        std::wstring text(static_cast<std::size_t>(wide), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, data, length, text.data(), wide);
        for (std::size_t done = 0; done < text.size();) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
            DWORD written = 0;
            if (!WriteConsoleW(console_, text.data() + done, chunk, &written, nullptr) || written == 0) {
                failed_ = true;
                errorCode_ = LastErrorCode();
                return false;
            }
            done += written;
        }
        return true;
    }
    if (std::fwrite(data, 1, size, stream_) != size) {
        failed_ = true;
        errorCode_ = LastErrorCode();
        return false;
    }
#else
    // Straight to the descriptor: stdio would copy the tail of every block
    // into its own buffer and write it with a second call. Nothing else
    // writes through the stream, so it holds nothing that could come after.
    const int descriptor = ::fileno(stream_);
    while (size != 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed_ = true;
            errorCode_ = written < 0 ? LastErrorCode() : static_cast<unsigned long>(EIO);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
#endif
    return true;
}

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Fail() {
    errorCode_ = LastErrorCode();
    Discard();
    return false;
}

void OutputFile::Discard() noexcept {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        const InterruptsHeld held;
#ifdef _WIN32
        DeleteFileW(temporary_.c_str());
#else
        ::unlink(temporary_.c_str());
#endif
        g_interruptArmed = false;
        temporary_.clear();
    }
}

#ifdef _WIN32

bool OutputFile::Create(const track::Text& path) {
    path_ = path;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);  // what opening a folder for writing gives
        return Fail();
    }
    // A device (NUL, CON, a pipe) is written as it is: there is no file to
    // replace, and a temporary file beside it would not be one either.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        RemoveOnInterrupt();
        const std::wstring stem = path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-";
        DWORD error = ERROR_FILE_EXISTS;
        {
            const InterruptsHeld held;
            for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE &&
                                  (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
                 ++attempt) {
                temporary_ = stem + std::to_wstring(attempt);
                // Shared for deleting only: so that an interrupt can remove it.
                handle = CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
                error = GetLastError();
            }
            if (handle == INVALID_HANDLE_VALUE) {
                temporary_.clear();
            } else {
                ArmInterrupt(temporary_);
            }
        }
        if (handle == INVALID_HANDLE_VALUE) {
            temporaryFailed_ = attributes != INVALID_FILE_ATTRIBUTES;
            SetLastError(error);
            return Fail();
        }
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return Fail();
    }
    stream_ = _fdopen(descriptor, "wb");
    if (stream_ == nullptr) {
        _close(descriptor);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return Fail();
    }
    return true;
}

namespace {

// Makes sure that what was written is on the disk before it replaces anything.
bool SyncToDisk(std::FILE* stream) {
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != 0;
}

bool Replace(const track::Text& from, const track::Text& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

#else

bool OutputFile::Create(const track::Text& path) {
    path_ = path;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // Through a symbolic link to the file it names, so that the link
        // stays a link. A link to nothing that has a name (/dev/stdout on a
        // pipe or on a deleted file, a dangling link) is written through.
        const std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
        if (target == nullptr) {
            return OpenDirect();
        }
        path_ = target.get();
    }
    mode_t mode = 0;
    const bool exists = ::stat(path_.c_str(), &status) == 0;
    if (exists) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return Fail();
        }
        // A device or a pipe (/dev/null, a FIFO) is written as it is: there
        // is no file to replace, and renaming over it would put a plain file
        // in its place.
        if (!S_ISREG(status.st_mode)) {
            return OpenDirect();
        }
        mode = status.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    RemoveOnInterrupt();
    int descriptor = -1;
    {
        const InterruptsHeld held;
        temporary_ = path_ + ".tmp-XXXXXX";
        descriptor = ::mkstemp(temporary_.data());
        const int error = errno;
        if (descriptor == -1) {
            temporary_.clear();
        } else {
            ArmInterrupt(temporary_);
        }
        errno = error;
    }
    if (descriptor == -1) {
        // The file is there but nothing can be made beside it (a file of the
        // system's such as /proc/version, a folder that takes no new files).
        temporaryFailed_ = exists;
        return Fail();
    }
    if (::fchmod(descriptor, mode) != 0 || (stream_ = ::fdopen(descriptor, "wb")) == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return Fail();
    }
    return true;
}

bool OutputFile::OpenDirect() {
    stream_ = std::fopen(path_.c_str(), "wb");
    return stream_ != nullptr || Fail();
}

namespace {

// Makes sure that what was written is on the disk before it replaces anything.
bool SyncToDisk(std::FILE* stream) { return ::fsync(::fileno(stream)) == 0; }

bool Replace(const track::Text& from, const track::Text& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace

#endif

bool OutputFile::Commit() {
    if (stream_ == nullptr) {
        return false;
    }
    if (std::fflush(stream_) != 0) {
        return Fail();
    }
    if (!temporary_.empty() && !SyncToDisk(stream_)) {
        return Fail();
    }
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) {
        return Fail();
    }
    if (!temporary_.empty()) {
        bool replaced = false;
        {
            const InterruptsHeld held;
            replaced = Replace(temporary_, path_);
            if (replaced) {
                g_interruptArmed = false;
                temporary_.clear();
            }
        }
        if (!replaced) {
            return Fail();
        }
    }
    return true;
}

std::FILE* OpenTemporaryFile() {
#ifdef _WIN32
    // The C library's tmpfile() would make its file in the drive's root.
    // "T": kept in memory if it can be; "D": deleted when it is closed.
    static std::atomic<unsigned> serial{0};
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return nullptr;
    }
    const std::wstring name = L"gorvane-" + std::to_wstring(_getpid()) + L"-" + std::to_wstring(serial++) + L".tmp";
    return _wfopen((folder / name).c_str(), L"w+bTD");
#else
    return std::tmpfile();
#endif
}

void SetAside::Append(std::string_view bytes) {
    if (errorCode_ != 0) {
        return;   // the output fails: nothing more is kept
    }
    memory_.append(bytes);
    if (memory_.size() < kMemoryBytes || noFile_) {
        return;
    }
    if (!file_) {
        file_.reset(open_());
        if (!file_) {
            noFile_ = true;   // kept in memory from now on
            return;
        }
    }
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_.get()) != memory_.size()) {
        errorCode_ = LastErrorCode();
        errorCode_ = errorCode_ != 0 ? errorCode_ : kReadFailed;
        return;
    }
    fileBytes_ += memory_.size();
    memory_.clear();
}

void SetAside::WriteTo(OutputBuffer& out) {
    if (errorCode_ != 0) {
        out.Fail(errorCode_);
        return;
    }
    if (file_) {
        if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
            const unsigned long code = LastErrorCode();
            out.Fail(code != 0 ? code : kReadFailed);
            return;
        }
        std::string chunk(OutputBuffer::kCapacity, '\0');
        std::uint64_t left = fileBytes_;
        while (left != 0 && !out.Failed()) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
            const std::size_t got = std::fread(chunk.data(), 1, want, file_.get());
            if (got != want) {
                const unsigned long code = LastErrorCode();
                out.Fail(code != 0 ? code : kReadFailed);
                return;
            }
            out.PutWhole(std::string_view(chunk.data(), got));
            left -= got;
        }
        file_.reset();
    }
    out.PutWhole(memory_);
    memory_.clear();
}

}  // namespace formats
