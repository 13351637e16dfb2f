#pragma once
// Where the export goes: a large write buffer in front of a stdio stream, and
// the destination behind it, standard output or a named file that appears
// only once it is complete.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "track/Text.h"

namespace formats {

class OutputBuffer;

// The error code (OutputBuffer::ErrorCode) of a read or write that failed
// without saying why.
#ifdef _WIN32
inline constexpr unsigned long kReadFailed = 30;    // ERROR_READ_FAULT
#else
inline constexpr unsigned long kReadFailed = EIO;
#endif

// A temporary file for reading and writing, in the system's temporary
// folder, deleted when it is closed; null when none can be made.
std::FILE* OpenTemporaryFile();

// Output set aside to be written later, in one piece and in the order it
// came: in memory up to kMemoryBytes, the rest in a temporary file, so that
// memory stays bounded however much there is. When no temporary file can be
// made, it stays in memory.
class SetAside {
public:
    // Makes the file for what is past the memory bound: OpenTemporaryFile
    // unless another is given.
    using Opener = std::FILE* (*)();
    explicit SetAside(Opener open = nullptr) : open_(open != nullptr ? open : OpenTemporaryFile) {}
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

    void Append(std::string_view bytes);
    // Writes everything set aside to `out`. When the temporary file cannot
    // be written or read back whole, `out` fails (OutputBuffer::Fail) rather
    // than go on without it.
    void WriteTo(OutputBuffer& out);

    static constexpr std::size_t kMemoryBytes = std::size_t{4} << 20;

private:
    struct Close {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };

    Opener open_;
    std::string memory_;   // after what is in the file
    std::unique_ptr<std::FILE, Close> file_;
    std::uint64_t fileBytes_ = 0;
    bool noFile_ = false;
    unsigned long errorCode_ = 0;   // of a write to the file that failed
};

// Collects output in one large block and hands it to the stream's file in
// one write when the block is full. After a failed write everything further is dropped
// and Failed() stays true.
class OutputBuffer {
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;

    // `stream` is not owned. On Windows a console behind it gets the text in
    // its own characters instead of the UTF-8 bytes.
    explicit OutputBuffer(std::FILE* stream);
    // Into memory: every flush appends the block's bytes to `into`, which
    // the caller owns and empties as it likes.
    explicit OutputBuffer(std::string& into);
    // Into `aside`, whose owner writes it out later.
    explicit OutputBuffer(SetAside& aside);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void Put(std::string_view bytes) {
        if (bytes.size() <= static_cast<std::size_t>(end_ - next_)) {
            std::memcpy(next_, bytes.data(), bytes.size());
            next_ += bytes.size();
        } else {
            PutLarge(bytes);
        }
    }

    void Put(char byte) {
        if (next_ == end_) {
            Flush();
        }
        *next_++ = byte;
    }

    // The same as Put, for a large piece made elsewhere: written as it is,
    // after what is buffered, instead of copied into the block first.
    void PutWhole(std::string_view bytes);

    // Room for at least `count` bytes (at most kCapacity / 2) at the
    // returned position; the caller writes there and hands the end to Advance.
    char* Reserve(std::size_t count) {
        if (count > static_cast<std::size_t>(end_ - next_)) {
            Flush();
        }
        return next_;
    }
    void Advance(char* to) noexcept { next_ = to; }

    // What is buffered and not yet flushed, for a caller that writes it
    // elsewhere itself and then drops it.
    std::string_view Buffered() const noexcept {
        return {block_.get(), static_cast<std::size_t>(next_ - block_.get())};
    }
    void DropBuffered() noexcept { next_ = block_.get(); }

    // Marks the output failed, as a failed write does, for a writer whose
    // output is made elsewhere first (the workbook) and could not be made;
    // `errorCode` as ErrorCode() tells it.
    void Fail(unsigned long errorCode) noexcept {
        if (!failed_) {
            failed_ = true;
            errorCode_ = errorCode;
        }
    }

    // Hands everything buffered to the stream and flushes it.
    bool Flush();
    bool Failed() const noexcept { return failed_; }
    // The errno (POSIX) or GetLastError (Windows) of the first failure.
    unsigned long ErrorCode() const noexcept { return errorCode_; }

private:
    void PutLarge(std::string_view bytes);
    bool Write(const char* data, std::size_t size);

    std::unique_ptr<char[]> block_;
    char* next_;
    char* end_;
    std::FILE* stream_ = nullptr;
    std::string* memory_ = nullptr;   // instead of a stream
    SetAside* aside_ = nullptr;       // or this
    void* console_ = nullptr;  // Windows: the console handle behind the stream
    bool failed_ = false;
    unsigned long errorCode_ = 0;
};

// A named output file written through a temporary file in the same folder,
// which replaces the named file only on Commit. Until then, and whenever
// anything fails, the named file is left as it was and the temporary file is
// removed.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the temporary file for `path`. On failure returns false and
    // ErrorCode() tells why.
    bool Create(const track::Text& path);
    std::FILE* Stream() const noexcept { return stream_; }

    // Closes the temporary file, with its data on the disk, and renames it to
    // the path given to Create. On failure returns false; the temporary file
    // is gone and the path untouched.
    bool Commit();

    unsigned long ErrorCode() const noexcept { return errorCode_; }
    // Whether Create failed because no temporary file could be made beside
    // a file that is there: ErrorCode() is then that failure, not the file's.
    bool TemporaryFailed() const noexcept { return temporaryFailed_; }

private:
    bool Fail();
    void Discard() noexcept;
#ifndef _WIN32
    // Writes to the path itself, with no temporary file: for what cannot be
    // replaced by renaming.
    bool OpenDirect();
#endif

    track::Text path_;
    track::Text temporary_;
    std::FILE* stream_ = nullptr;
    unsigned long errorCode_ = 0;
    bool temporaryFailed_ = false;
};

// The UTF-8 byte-order mark that --bom puts first.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Copies `bytes` into room the caller reserved; returns the end.
inline char* PutBytes(char* at, std::string_view bytes) noexcept {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

}  // namespace formats
