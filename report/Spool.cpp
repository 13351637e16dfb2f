#include "report/Spool.h"

#include <cstdint>
#include <cstring>

#include "formats/Output.h"

namespace report {

namespace {

void PutLength(std::string& into, std::uint32_t length) {
    char bytes[4];
    std::memcpy(bytes, &length, sizeof bytes);
    into.append(bytes, sizeof bytes);
}

}  // namespace

Spool::Spool(Opener open) : open_(open != nullptr ? open : formats::OpenTemporaryFile) {}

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
        file_.reset(open_());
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
        fileDone_ = !file_;
        if (file_ && (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0)) {
            fileDone_ = true;
            failed_ = true;
        }
    }
    if (!fileDone_) {
        if (ReadFromFile(record)) {
            return true;
        }
        fileDone_ = true;
        file_.reset();
        if (failed_) {
            return false;   // the records after those lost are not handed out as if none were
        }
    }
    if (failed_) {
        return false;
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
    if (fileAt_ + sizeof length > fileBytes_) {
        return false;   // every record of the file read back
    }
    if (std::fread(&length, 1, sizeof length, file_.get()) != sizeof length) {
        failed_ = true;
        return false;
    }
    record.resize(length);
    fileAt_ += sizeof length + length;
    if (fileAt_ > fileBytes_ || std::fread(record.data(), 1, length, file_.get()) != length) {
        failed_ = true;
        return false;
    }
    return true;
}

}  // namespace report
