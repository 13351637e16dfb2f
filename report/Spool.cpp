#include "report/Spool.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#endif

namespace report {

namespace {

std::FILE* OpenTemporary() {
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

void PutLength(std::string& into, std::uint32_t length) {
    char bytes[4];
    std::memcpy(bytes, &length, sizeof bytes);
    into.append(bytes, sizeof bytes);
}

}  // namespace

void Spool::Put(std::string_view record) {
    PutLength(memory_, static_cast<std::uint32_t>(record.size()));
    memory_.append(record);
    ++count_;
    if (memory_.size() >= kMemoryBytes && !noFile_ && !Spill()) {
        noFile_ = true;   // kept in memory from now on
    }
}

bool Spool::Spill() {
    if (!file_) {
        file_.reset(OpenTemporary());
        if (!file_) {
            return false;
        }
    }
    // A write that fails part way leaves the records in memory; the file is
    // read back only as far as the writes that succeeded.
    if (std::fwrite(memory_.data(), 1, memory_.size(), file_.get()) != memory_.size()) {
        return false;
    }
    fileBytes_ += memory_.size();
    memory_.clear();
    return true;
}

bool Spool::Next(std::string& record) {
    if (!reading_) {
        reading_ = true;
        fileDone_ = !file_ || std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0;
    }
    if (!fileDone_) {
        if (ReadFromFile(record)) {
            return true;
        }
        fileDone_ = true;
        file_.reset();
    }
    if (memoryAt_ + 4 > memory_.size()) {
        return false;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, memory_.data() + memoryAt_, sizeof length);
    memoryAt_ += sizeof length;
    record.assign(memory_, memoryAt_, length);
    memoryAt_ += length;
    return true;
}

bool Spool::ReadFromFile(std::string& record) {
    std::uint32_t length = 0;
    if (fileAt_ + sizeof length > fileBytes_ ||
        std::fread(&length, 1, sizeof length, file_.get()) != sizeof length) {
        return false;
    }
    record.resize(length);
    fileAt_ += sizeof length + length;
    return fileAt_ <= fileBytes_ && std::fread(record.data(), 1, length, file_.get()) == length;
}

}  // namespace report
