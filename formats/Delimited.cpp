// CSV (RFC 4180) and TSV: one row per record, with the table's texts.

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/Escape.h"
#include "formats/ItemText.h"
#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "track/CellText.h"

namespace formats {

namespace {

// CSV and TSV: the same rows, told apart by separator, line end and how a
// cell with a special character is written. Only the device id can hold
// one: every other cell is digits, signs, points, colons, a space and "s".
class DelimitedWriter final : public RecordWriter {
public:
    DelimitedWriter(OutputBuffer& out, Format format, bool header, bool bom)
        : out_(out), tsv_(format == Format::kTsv), header_(header), bom_(bom) {}

    void Begin() override { PutTableStart(out_, kRecordColumns, tsv_, header_, bom_); }

    // The device id is the same for every row of a file: it is encoded once,
    // with the separators either side of it.
    void BeginFile(const journey::FileInfo& file) override {
        const std::string utf8 = ToUtf8(file.deviceId);
        idCell_.assign(1, Separator());
        if (tsv_) {
            AppendTsvCell(idCell_, utf8);
        } else {
            AppendCsvCell(idCell_, utf8);
        }
        idCell_ += Separator();
        // A short one is copied at a fixed size, the longest it can be.
        shortIdCell_ = idCell_.size() <= sizeof idCellCopy_;
        if (shortIdCell_) {
            std::memcpy(idCellCopy_, idCell_.data(), idCell_.size());
        }
    }

    void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
        const char separator = Separator();
        // Both line ends are copied as two bytes; TSV's second is written over.
        const char* const lineEnd = tsv_ ? "\n" : "\r\n";
        const std::size_t lineEndSize = tsv_ ? 1 : 2;
        const std::size_t longest = track::RowNumberText::kRoom +
                                    std::max(idCell_.size(), sizeof idCellCopy_) + track::kLongestRecordCells + 2;
        // Row numbers count up from row to row; the text is counted with them
        // and made afresh only where a run does not follow the last.
        const auto first = static_cast<std::uint32_t>(firstRow);
        if (first != nextRow_) {
            rowText_.Set(first);
        }
        for (const track::TrackRecord& record : records) {
            char* at = rowText_.Put(out_.Reserve(longest));
            if (shortIdCell_) {
                std::memcpy(at, idCellCopy_, sizeof idCellCopy_);
            } else {
                std::memcpy(at, idCell_.data(), idCell_.size());
            }
            at = track::PutRecordCells(at + idCell_.size(), record, separator);
            std::memcpy(at, lineEnd, 2);
            out_.Advance(at + lineEndSize);
            rowText_.Increment();
        }
        nextRow_ = first + static_cast<std::uint32_t>(records.size());
    }

    bool EndFile(track::TextView) override { return true; }
    void End() override {}

private:
    char Separator() const noexcept { return tsv_ ? '\t' : ','; }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    std::string idCell_;         // separator, device id cell, separator
    char idCellCopy_[32] = {};  // the same when it fits, for a fixed-size copy
    bool shortIdCell_ = false;
    track::RowNumberText rowText_;
    std::uint32_t nextRow_ = 0;  // the row number rowText_ holds
};

}  // namespace

std::unique_ptr<RecordWriter> MakeDelimitedWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<DelimitedWriter>(out, options.format, options.header, options.bom);
}

}  // namespace formats
