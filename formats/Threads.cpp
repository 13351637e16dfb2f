#include "formats/Threads.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "track/CellText.h"
#include "track/Text.h"
#include "track/TrackStream.h"
#include "track/TrackRecord.h"

namespace formats {

unsigned ThreadCount(unsigned asked) noexcept {
    if (asked != 0) {
        return asked;
    }
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 1 : processors;
}

WorkPool::WorkPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

WorkPool::~WorkPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkPool::Queue(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();   // a packaged task: what it throws goes to its future
    }
}

namespace {

// The rows of a part of a block, made by a writer of their own into its
// buffer, which the export's thread then writes as it is. A part's rows fit
// the buffer unless the device id is very long; those that do not are kept
// in `overflow`, before the buffer's. The writers are kept for the next
// parts, so that their buffers are made once.
struct RowMaker {
    std::string overflow;
    OutputBuffer out{overflow};
    std::unique_ptr<RecordWriter> writer;
    std::uint64_t file = 0;   // the serial of the file the writer was last told of
};

// The records of one job: at most half a block, whose rows take at most about
// 0.95 MiB with a device id of up to 30 bytes.
constexpr std::size_t kJobRecords = track::TrackStream::kBlockRecords / 2;
static_assert(kJobRecords * (track::RowNumberText::kRoom + 32 + track::kLongestRecordCells + 2) <=
              OutputBuffer::kCapacity);

class ParallelRowsWriter final : public RecordWriter, private track::RecordRoom {
public:
    ParallelRowsWriter(const WriterOptions& options, OutputBuffer& out, WorkPool& pool)
        : options_(options),
          out_(out),
          // Two parts a thread: one being made, one waiting to be written.
          inOrder_(pool, 2 * std::size_t{pool.size()}, [this](Done& done) { Write(done); }) {
        options_.header = false;
        options_.bom = false;
    }

    void Begin() override {
        // The header and the mark are the plain writer's.
        WriterOptions first = options_;
        first.header = header_;
        first.bom = bom_;
        MakeDelimitedWriter(first, out_)->Begin();
    }

    void BeginFile(const journey::FileInfo& file) override {
        file_ = std::make_shared<const File>(File{file.deviceId, track::Text(file.path), file.trailingBytes, ++files_});
    }

    // The reader reads into the block that the jobs then share, so the
    // records are not copied; records read elsewhere are copied into one.
    track::RecordRoom* Room() noexcept override { return this; }

    void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
        std::shared_ptr<Block> block;
        const track::TrackRecord* at = records.data();
        if (reading_ != nullptr && reading_->Holds(records)) {
            block = std::move(reading_);
        } else {
            block = TakeBlock(records.size());
            std::memcpy(block->bytes.get(), records.data(), records.size_bytes());
            at = block->Records();
        }
        std::shared_ptr<const File> file = file_;
        // Parts of equal size, so that the threads get the same work: a
        // day's file of 8,640 records is two of 4,320, not 7,281 and 1,359.
        const std::size_t parts = (records.size() + kJobRecords - 1) / kJobRecords;
        const std::size_t each = (records.size() + parts - 1) / parts;
        for (std::size_t from = 0; from < records.size(); from += each) {
            const std::size_t count = std::min(each, records.size() - from);
            const auto first = static_cast<std::int32_t>(static_cast<std::uint32_t>(firstRow) + from);
            const bool last = from + count == records.size();
            inOrder_.Submit([this, block, file, first, part = std::span(at + from, count), last]() -> Done {
                std::unique_ptr<RowMaker> maker = TakeMaker();
                if (maker->file != file->serial) {
                    maker->writer->BeginFile(journey::FileInfo{file->deviceId, file->path, file->trailingBytes});
                    maker->file = file->serial;
                }
                maker->writer->Records(first, part);
                return Done{std::move(maker), last ? block : nullptr};
            });
        }
    }

    bool EndFile(track::TextView) override { return true; }

    void End() override { inOrder_.Finish(); }

    void SetFrame(bool header, bool bom) noexcept {
        header_ = header;
        bom_ = bom;
    }

private:
    struct File {
        track::Text deviceId;
        track::Text path;
        std::uint64_t trailingBytes = 0;
        std::uint64_t serial = 0;   // 1 for the export's first file, then 2, ...
    };
    // Room for records, made once and used again: never zeroed, as a read
    // fills it.
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t capacity = 0;   // records

        track::TrackRecord* Records() const noexcept { return reinterpret_cast<track::TrackRecord*>(bytes.get()); }
        bool Holds(std::span<const track::TrackRecord> records) const noexcept {
            const std::less<const track::TrackRecord*> before;
            return !before(records.data(), Records()) && !before(Records() + capacity, records.data() + records.size());
        }
    };
    struct Done {
        std::unique_ptr<RowMaker> maker;
        std::shared_ptr<Block> block;   // with a block's last part, to be used again
    };

    // The reader's room: the block it reads into next. Room that was not
    // handed on in Records (the file was refused) is given again.
    track::TrackRecord* Take(std::size_t count) override {
        if (reading_ == nullptr || reading_->capacity < count) {
            reading_ = TakeBlock(count);
        }
        return reading_->Records();
    }

    // A block of room for `count` records: one that was written, or a new
    // one. Blocks are made a reader's block large, so that any block fits
    // any read of it.
    std::shared_ptr<Block> TakeBlock(std::size_t count) {
        std::shared_ptr<Block> block;
        {
            const std::lock_guard lock(mutex_);
            if (!blocks_.empty()) {
                block = std::move(blocks_.back());
                blocks_.pop_back();
            }
        }
        if (block == nullptr) {
            block = std::make_shared<Block>();
        }
        if (block->capacity < count) {
            block->capacity = std::max(count, track::TrackStream::kBlockRecords);
            block->bytes = std::make_unique_for_overwrite<std::byte[]>(block->capacity * track::kRecordSize);
        }
        return block;
    }

    std::unique_ptr<RowMaker> TakeMaker() {
        {
            const std::lock_guard lock(mutex_);
            if (!makers_.empty()) {
                std::unique_ptr<RowMaker> maker = std::move(makers_.back());
                makers_.pop_back();
                return maker;
            }
        }
        auto maker = std::make_unique<RowMaker>();
        maker->writer = MakeDelimitedWriter(options_, maker->out);
        return maker;
    }

    // On the export's own thread, in the order of the blocks.
    void Write(Done& done) {
        RowMaker& maker = *done.maker;
        if (!maker.overflow.empty()) {
            out_.PutWhole(maker.overflow);
            maker.overflow.clear();
        }
        out_.PutWhole(maker.out.Buffered());
        maker.out.DropBuffered();
        const std::lock_guard lock(mutex_);
        makers_.push_back(std::move(done.maker));
        // The block is used again once its last part is written: the parts
        // before it are written too (a job that is done may still hold the
        // block, but reads it no more).
        if (done.block != nullptr) {
            blocks_.push_back(std::move(done.block));
        }
    }

    WriterOptions options_;
    OutputBuffer& out_;
    bool header_ = true;
    bool bom_ = false;
    std::shared_ptr<const File> file_;
    std::uint64_t files_ = 0;
    std::shared_ptr<Block> reading_;   // the reader's room, not yet handed to jobs
    std::mutex mutex_;   // guards the two lists below
    std::vector<std::unique_ptr<RowMaker>> makers_;
    std::vector<std::shared_ptr<Block>> blocks_;
    InOrder<Done> inOrder_;   // last: its results are taken while the rest still lives
};

}  // namespace

std::unique_ptr<RecordWriter> MakeParallelRowsWriter(const WriterOptions& options, OutputBuffer& out, WorkPool& pool) {
    auto writer = std::make_unique<ParallelRowsWriter>(options, out, pool);
    writer->SetFrame(options.header, options.bom);
    return writer;
}

}  // namespace formats
