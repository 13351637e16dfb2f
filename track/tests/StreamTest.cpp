// The block-by-block reader: the same decisions as a whole load, and every
// record whole and in order whatever pieces the reads hand out.

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <span>

#include "TestSupport.h"
#include "track/TrackStream.h"

namespace track {
namespace {

using test::FakeSource;
using test::PathText;
using test::RecordingTable;
using test::TempDir;

// n distinct records: record k carries k in its mileage and latitude words.
std::vector<TrackRecord> Distinct(std::size_t count) {
    std::vector<TrackRecord> records(count);
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < 4; ++i) {
            records[k].bytes[8 + i] = static_cast<std::uint8_t>(k >> (8 * i));
            records[k].bytes[44 + i] = static_cast<std::uint8_t>((k * 2654435761u) >> (8 * i));
        }
    }
    return records;
}

struct Drained {
    std::vector<TrackRecord> records;
    std::size_t largestBlock = 0;
};

Drained Drain(TrackStream& stream) {
    Drained out;
    for (auto block = stream.Next(); !block.empty(); block = stream.Next()) {
        out.records.insert(out.records.end(), block.begin(), block.end());
        out.largestBlock = std::max(out.largestBlock, block.size());
    }
    return out;
}

bool SameRecords(const std::vector<TrackRecord>& a, const std::vector<TrackRecord>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.bytes == y.bytes; });
}

// A refusal as text, "" for none: messages are compared by their words.
std::string Said(const Char* refusal) { return refusal == nullptr ? "" : test::U8(refusal); }

// What a whole load of the file says.
std::string LoadersRefusal(const Text& path) {
    RecordingTable table;
    LoadTrackFile(path, table);
    return table.messages.empty() ? "" : test::U8(table.messages.front());
}

TEST(TrackStream, DecidesEveryFileAsTheLoaderDoes) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder-1.dat");
    const struct {
        const char* name;
        std::size_t size;  // SIZE_MAX: not written
        const Char* refusal;
    } cases[] = {
        {"empty-1.dat", 0, kReadFailureMessage},
        {"short-1.dat", 71, kSizeMessage},
        {"one-1.dat", 72, nullptr},
        {"two-1.dat", 144, nullptr},
        {"over-1.dat", 145, kSizeMessage},
        {"missing-1.dat", SIZE_MAX, kReadFailureMessage},
        {"folder-1.dat", SIZE_MAX, kReadFailureMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto three = Distinct(3);
        std::vector<std::uint8_t> bytes = test::Bytes(three);
        std::filesystem::path path = dir.path() / c.name;
        if (c.size != SIZE_MAX) {
            bytes.resize(c.size);
            path = dir.Write(c.name, bytes);
        }
        const auto source = OpenForReading(PathText(path));
        TrackStream stream(source.get());
        const Char* const refusal = stream.Refusal();
        EXPECT_EQ(Said(refusal), Said(c.refusal));
        EXPECT_EQ(Said(refusal), LoadersRefusal(PathText(path)));
        const Drained drained = Drain(stream);
        if (refusal == nullptr) {
            EXPECT_EQ(stream.RecordCount(), c.size / kRecordSize);
            const auto whole = static_cast<std::ptrdiff_t>(c.size / kRecordSize);
            EXPECT_TRUE(SameRecords(drained.records, std::vector<TrackRecord>(three.begin(), three.begin() + whole)));
        } else {
            EXPECT_TRUE(drained.records.empty());
        }
        EXPECT_FALSE(stream.Failed());
    }
}

// The stream holds a block at a time: a file of 4 GiB or more is read like
// any other (the loader, which holds a file whole, refuses it). The sizes
// are sparse files; only their ends are read here, from the record count on.
TEST(TrackStream, TakesFilesOf4GiBAndMore) {
    TempDir dir;
    const struct {
        std::uint64_t size;
        const Char* refusal;
    } cases[] = {
        {0x100000000ull, kSizeMessage},                      // 4 GiB: not whole records
        {0x100000000ull + 32, nullptr},                     // the first multiple of 72 past 4 GiB
        {std::uint64_t{60'000'000} * kRecordSize, nullptr},  // 4.32 GB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const auto path = dir.Write("big-1.dat", {});
        std::error_code error;
        std::filesystem::resize_file(path, c.size, error);
        if (error) GTEST_SKIP() << "no sparse file of " << c.size << " bytes here: " << error.message();
        const auto source = OpenForReading(PathText(path));
        TrackStream stream(source.get());
        EXPECT_EQ(Said(stream.Refusal()), Said(c.refusal));
        if (c.refusal == nullptr) {
            EXPECT_EQ(stream.RecordCount(), c.size / kRecordSize);
            EXPECT_EQ(stream.Next().size(), TrackStream::kBlockRecords);
        } else {
            EXPECT_TRUE(stream.Next().empty());
        }
        EXPECT_EQ(LoadersRefusal(PathText(path)), Said(c.refusal == nullptr ? kSizeMessage : c.refusal));
        std::filesystem::remove(path);
    }
}

// Zeros up to 4 GiB and a record past, with a mark in its mileage.
class PastFourGiB final : public ByteSource {
public:
    static constexpr std::uint64_t kSize = (0x100000000ull / kRecordSize + 1) * kRecordSize;
    static constexpr std::uint8_t kMark = 0x2A;

    std::optional<std::uint64_t> Size() override { return kSize; }
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kSize - offset_));
        std::fill_n(into, n, std::uint8_t{0});
        const std::uint64_t mark = kSize - kRecordSize + 8;
        if (mark >= offset_ && mark < offset_ + n) into[mark - offset_] = kMark;
        offset_ += n;
        return n;
    }

private:
    std::uint64_t offset_ = 0;
};

// Past 4 GiB nothing wraps: every record comes, the last one last.
TEST(TrackStream, ReadsPast4GiB) {
    PastFourGiB huge;
    TrackStream stream(&huge);
    ASSERT_EQ(stream.Refusal(), nullptr);
    std::uint64_t seen = 0;
    TrackRecord last;
    for (auto block = stream.Next(); !block.empty(); block = stream.Next()) {
        seen += block.size();
        last = block.back();
    }
    EXPECT_EQ(seen, PastFourGiB::kSize / kRecordSize);
    EXPECT_EQ(last.bytes[8], PastFourGiB::kMark);
    EXPECT_FALSE(stream.Failed());
}

// Blocks of any number of records, and reads that stop anywhere inside a
// record: every record still arrives whole, once, in order.
TEST(TrackStream, RecordsComeWholeWhateverThePieces) {
    const auto records = Distinct(50);
    const struct {
        std::uint32_t piece;
        std::size_t blockRecords;
    } cases[] = {{1, 1}, {7, 3}, {71, 2}, {73, 5}, {100, 7}, {1000, 4}, {144, 2}, {100000, 64}, {5, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pieces of " << c.piece << ", blocks of " << c.blockRecords);
        FakeSource source(records.size() * kRecordSize, test::Bytes(records), c.piece);
        TrackStream stream(&source, c.blockRecords);
        ASSERT_EQ(stream.Refusal(), nullptr);
        const Drained drained = Drain(stream);
        EXPECT_TRUE(SameRecords(drained.records, records));
        EXPECT_LE(drained.largestBlock, c.blockRecords);
        EXPECT_FALSE(stream.Failed());
        EXPECT_EQ(source.sizeCalls, 1);
    }
}

// A reader that keeps the records gives the room they are read into: every
// read goes into room it gave, each block's records stay there untouched by
// later reads, and room of a read that handed nothing out may come again.
class KeepingRoom final : public RecordRoom {
public:
    TrackRecord* Take(std::size_t count) override {
        asked.push_back(count);
        if (given.empty() || kept == given.size()) {
            given.push_back(std::make_unique<std::vector<TrackRecord>>(count));
        }
        given.back()->resize(std::max(given.back()->size(), count));
        return given.back()->data();
    }
    // Marks the last room given as kept: the next read needs new room.
    void Keep() { kept = given.size(); }

    std::vector<std::unique_ptr<std::vector<TrackRecord>>> given;
    std::vector<std::size_t> asked;
    std::size_t kept = 0;
};

TEST(TrackStream, ReadsIntoTheRoomItIsGiven) {
    const auto records = Distinct(50);
    const auto bytes = test::Bytes(records);
    const struct {
        const char* name;
        std::size_t present;       // bytes the source really has of 50 records
        std::size_t blockRecords;
        std::uint32_t piece;
        std::size_t delivered;
        std::vector<std::size_t> asked;
    } cases[] = {
        {"whole blocks", 50 * 72, 10, 72, 50, {10, 10, 10, 10, 10}},
        {"a short last block, odd pieces", 50 * 72, 16, 100, 50, {16, 16, 16, 2}},
        {"one block larger than the file", 50 * 72, 64, 1000, 50, {50}},
        {"shrunk inside a later block", 23 * 72 + 5, 10, 50, 23, {10, 10, 10}},
        {"shrunk inside the first block: refused", 5 * 72, 10, 50, 0, {10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source(records.size() * kRecordSize,
                          std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.present)),
                          c.piece);
        KeepingRoom room;
        TrackStream stream(&source, c.blockRecords, TrackStream::Trailing::kRefuse, &room);
        std::vector<std::span<const TrackRecord>> handed;
        for (auto block = stream.Next(); !block.empty(); block = stream.Next()) {
            const auto& last = *room.given.back();
            EXPECT_EQ(block.data(), last.data());
            handed.push_back(block);
            room.Keep();
        }
        // Only now, after every read: the blocks handed out still hold their records.
        std::vector<TrackRecord> got;
        for (const auto block : handed) got.insert(got.end(), block.begin(), block.end());
        EXPECT_TRUE(SameRecords(got, std::vector<TrackRecord>(records.begin(),
                                                              records.begin() + static_cast<std::ptrdiff_t>(c.delivered))));
        EXPECT_EQ(room.asked, c.asked);
        EXPECT_EQ(stream.Refusal() != nullptr, c.delivered == 0);
    }
}

// The file shrinks after its size was taken: a failure within the first
// block refuses the file as a load would; a later one ends the stream after
// the whole records that did arrive, and says so.
TEST(TrackStream, AFileThatShrinksEndsTheStream) {
    const auto records = Distinct(10);
    const auto bytes = test::Bytes(records);
    const struct {
        const char* name;
        std::size_t present;  // bytes the source really has
        const Char* refusal;
        std::size_t delivered;
        bool failed;
    } cases[] = {
        {"nothing there", 0, kReadFailureMessage, 0, false},
        {"inside the first block", 2 * 72 + 10, kReadFailureMessage, 0, false},
        {"at the end of the first block", 3 * 72, nullptr, 3, true},
        {"inside a later record", 7 * 72 + 40, nullptr, 7, true},
        {"one byte short", 10 * 72 - 1, nullptr, 9, true},
        {"grew meanwhile: only the size taken at first", 10 * 72, nullptr, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.present));
        const std::uint64_t promised = 10 * 72;
        if (!c.failed && c.refusal == nullptr) {
            held.resize(12 * 72, 0xEE);  // two more records appended after the size was taken
        }
        FakeSource source(promised, held, 50);
        TrackStream stream(&source, 3);
        EXPECT_EQ(Said(stream.Refusal()), Said(c.refusal));
        const Drained drained = Drain(stream);
        EXPECT_TRUE(SameRecords(drained.records, std::vector<TrackRecord>(
                                                     records.begin(),
                                                     records.begin() + static_cast<std::ptrdiff_t>(c.delivered))));
        EXPECT_EQ(stream.Failed(), c.failed);
        EXPECT_TRUE(stream.Next().empty());
    }
}

// With trailing bytes left out, a file gives its whole records and tells how
// many bytes followed them; one without a whole record is refused as before,
// and a file of whole records is read as it always is.
TEST(TrackStream, LeavesTrailingBytesOutOnRequest) {
    const auto records = Distinct(10);
    const struct {
        std::size_t size;
        const Char* refusal;
        std::size_t delivered;
        std::uint64_t trailing;
    } cases[] = {
        {0, kReadFailureMessage, 0, 0},
        {1, kSizeMessage, 0, 0},
        {71, kSizeMessage, 0, 0},
        {72, nullptr, 1, 0},
        {73, nullptr, 1, 1},
        {3 * 72 + 30, nullptr, 3, 30},
        {10 * 72, nullptr, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto bytes = test::Bytes(records);
        bytes.resize(c.size, 0xAB);
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, TrackStream::kBlockRecords}) {
            FakeSource source(c.size, bytes, 50);
            TrackStream stream(&source, block, TrackStream::Trailing::kLeaveOut);
            EXPECT_EQ(Said(stream.Refusal()), Said(c.refusal));
            EXPECT_EQ(stream.TrailingBytes(), c.trailing);
            const Drained drained = Drain(stream);
            EXPECT_TRUE(SameRecords(drained.records, std::vector<TrackRecord>(
                                                         records.begin(),
                                                         records.begin() + static_cast<std::ptrdiff_t>(c.delivered))));
            EXPECT_FALSE(stream.Failed());
            if (c.refusal == nullptr) {
                EXPECT_EQ(stream.RecordCount(), c.delivered);
            }
        }
        // Without the request nothing changes: the size decides as a load does.
        FakeSource source(c.size, bytes, 50);
        TrackStream plain(&source);
        EXPECT_EQ(Said(plain.Refusal()), Said(c.trailing != 0 ? kSizeMessage : c.refusal));
        EXPECT_EQ(plain.TrailingBytes(), 0u);
    }
}

}  // namespace
}  // namespace track
