#pragma once
// Records put aside in order and read back once, in the same order: kept in
// memory up to a bound, the rest in a temporary file that is deleted when it
// is closed, so that memory stays bounded however many records there are.
// When no temporary file can be made, the records stay in memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace report {

class Spool {
public:
    // `open` makes the temporary file; by default formats/Output.h's
    // OpenTemporaryFile.
    using Opener = std::FILE* (*)();
    explicit Spool(Opener open = nullptr);
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
    Spool(Spool&&) noexcept = default;
    Spool& operator=(Spool&&) noexcept = default;

    void Put(std::string_view record);
    std::size_t size() const noexcept { return count_; }

    // Reading back: once every record is put, Next gives them in order,
    // each into `record`; false after the last, or when the file cannot be
    // read back: Failed() then tells the two apart.
    bool Next(std::string& record);
    bool Failed() const noexcept { return failed_; }

    // In memory, at most about this many bytes; the rest go to the file.
    static constexpr std::size_t kMemoryBytes = std::size_t{1} << 20;

private:
    struct Close {
        void operator()(std::FILE* file) const noexcept { std::fclose(file); }
    };

    bool Spill();
    bool ReadFromFile(std::string& record);

    std::string memory_;   // length-prefixed records after those in the file
    Opener open_;
    std::unique_ptr<std::FILE, Close> file_;
    bool noFile_ = false;   // a temporary file could not be made
    bool reading_ = false;
    bool failed_ = false;   // records put aside could not be read back
    bool fileDone_ = false;
    std::size_t memoryAt_ = 0;
    std::uint64_t fileBytes_ = 0;   // written whole to the file
    std::uint64_t fileAt_ = 0;      // read back
    std::size_t count_ = 0;
};

}  // namespace report
