// CSV (RFC 4180) and TSV: one row per record, with the table's texts.

#include <string>

#include "export/Console.h"
#include "export/Escape.h"
#include "export/RecordWriter.h"
#include "track/CellText.h"

namespace exporter {

namespace {

// CSV and TSV: the same rows, told apart by separator, line end and how a
// cell with a special character is written. Only the device id can hold
// one: every other cell is digits, signs, points, colons, a space and "s".
class DelimitedWriter final : public RecordWriter {
public:
    DelimitedWriter(OutputBuffer& out, Format format, bool header, bool bom)
        : out_(out), tsv_(format == Format::kTsv), header_(header), bom_(bom) {}

    void Begin() override {
        if (bom_) {
            out_.Put(kUtf8Bom);
        }
        if (header_) {
            out_.Put(tsv_ ? "row\tdevIDNO\tdatetime\tLat\tLng\tSpeed\tMileage\tFuel\tParkingTime"
                          : "row,devIDNO,datetime,Lat,Lng,Speed,Mileage,Fuel,ParkingTime");
            out_.Put(LineEnd());
        }
    }

    // The device id is the same for every row of a file: it is encoded once.
    void BeginFile(const FileInfo& file) override {
        idCell_.clear();
        const std::string utf8 = ToUtf8(file.deviceId);
        if (tsv_) {
            AppendTsvCell(idCell_, utf8);
        } else {
            AppendCsvCell(idCell_, utf8);
        }
    }

    void Records(std::int32_t firstRow, std::span<const track::TrackRecord> records) override {
        const char separator = tsv_ ? '\t' : ',';
        const std::string_view lineEnd = LineEnd();
        // Unsigned, so that counting past the last row number is defined.
        auto row = static_cast<std::uint32_t>(firstRow);
        for (const track::TrackRecord& record : records) {
            char* at = out_.Reserve(track::kLongestRowNumber + 1);
            at = track::PutRowNumber(at, static_cast<std::int32_t>(row++));
            *at++ = separator;
            out_.Advance(at);
            out_.Put(idCell_);
            at = out_.Reserve(track::kLongestRecordCells + 1 + lineEnd.size());
            *at++ = separator;
            at = track::PutRecordCells(at, record, separator);
            out_.Advance(PutBytes(at, lineEnd));
        }
    }

    bool EndFile(track::TextView) override { return true; }
    void End() override {}

private:
    // RFC 4180 ends records with CRLF; TSV ends lines as Unix tools expect.
    std::string_view LineEnd() const noexcept { return tsv_ ? "\n" : "\r\n"; }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    std::string idCell_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeDelimitedWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<DelimitedWriter>(out, options.format, options.header, options.bom);
}

}  // namespace exporter
