// --summary: one row per track file instead of its records, with what
// happened on the road in it. Its gpsKm is the file's whole path (FileFigures),
// its driveKm the trips' length alone.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

#include "formats/ItemText.h"
#include "formats/RecordWriter.h"
#include "journey/Items.h"

namespace formats {

namespace {

// The figures of each file gather as its records stream past; the trips,
// stops and fuel events come from the device's journey, counted in the file
// where each began. A row is written once no item can begin in its file any
// more: a stop that goes on into the next file of the device keeps the row
// waiting until it ends.
class SummaryWriter final : public RecordWriter, journey::ItemListener {
public:
    SummaryWriter(const WriterOptions& options, OutputBuffer& out, RowSink* rows)
        : out_(out),
          tsv_(options.format == Format::kTsv),
          header_(options.header),
          bom_(options.bom),
          lines_(out, tsv_),
          rows_(rows != nullptr ? *rows : lines_),
          journeys_(options.journey, *this),
          options_(options) {}

    void Begin() override {
        if (&rows_ == &lines_) {
            PutTableStart(out_, journey::kSummaryColumns, tsv_, header_, bom_);
        }
    }

    void BeginFile(const journey::FileInfo& file) override {
        journeys_.BeginFile(file);
        figures_.Begin(file);
        waiting_.emplace_back();
    }

    void Records(std::int32_t, std::span<const track::TrackRecord> records) override {
        figures_.Add(records);
        journeys_.Records(records, figures_.Legs());   // the path's legs, measured once for both
    }

    bool EndFile(track::TextView path) override {
        waiting_.back().cells = figures_.RowCells(path);
        journeys_.EndFile();
        return true;
    }

    void End() override { journeys_.End(); }
    bool FollowsJourneys() const noexcept override { return true; }
    bool WritesInParts() const noexcept override { return &rows_ == &lines_; }
    std::unique_ptr<RecordWriter> Part(OutputBuffer& out, Notes& notes) const override {
        return MakeTablePart(options_, out, notes);
    }

private:
    struct Row {
        journey::Cells cells;              // the file's own figures
        journey::JourneyFigures journey;   // and the items that began in it
    };

    // Rows wait in file order; the first is the oldest file not yet settled.
    Row& RowOf(const journey::ItemFile& file) { return waiting_[file.number - settled_]; }

    void OnTrip(const journey::Trip& trip, const journey::ItemFile& file) override { RowOf(file).journey.Add(trip); }
    void OnStop(const journey::Stop& stop, const journey::ItemFile& file) override { RowOf(file).journey.Add(stop); }
    void OnFuelEvent(const journey::FuelEvent& event, const journey::ItemFile& file) override {
        RowOf(file).journey.Add(event);
    }

    void OnFileSettled(const journey::ItemFile&) override {
        Row& row = waiting_.front();
        rows_.Row(journey::SummaryCells(std::move(row.cells), row.journey));
        waiting_.pop_front();
        ++settled_;
    }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    DelimitedRows lines_;
    RowSink& rows_;   // lines_, or the caller's
    journey::Journeys journeys_;
    const WriterOptions options_;   // for the parts
    journey::FileFigures figures_;
    std::deque<Row> waiting_;
    std::uint32_t settled_ = 0;   // files whose rows are written
};

}  // namespace

std::unique_ptr<RecordWriter> MakeSummaryWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<SummaryWriter>(options, out, nullptr);
}

std::unique_ptr<RecordWriter> MakeSummaryWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows) {
    return std::make_unique<SummaryWriter>(options, out, &rows);
}

}  // namespace formats
