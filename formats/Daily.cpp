// --daily: one row per device and day of the tracker's clock, as CSV or TSV,
// the journeys in file order and each one's days in date order.

#include <string>

#include "formats/ItemText.h"
#include "formats/RecordWriter.h"
#include "formats/Text.h"
#include "journey/Items.h"

namespace formats {

namespace {

// The day book of the journey takes the records as they stream past and the
// items as the journey hands them out; its days are written when the journey
// ends (another device's file, or the end of the export).
class DailyWriter final : public RecordWriter, journey::ItemListener {
public:
    DailyWriter(const WriterOptions& options, OutputBuffer& out, RowSink* rows)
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
            PutTableStart(out_, journey::kDailyColumns, tsv_, header_, bom_);
        }
    }

    void BeginFile(const journey::FileInfo& file) override {
        std::string deviceId = ToUtf8(file.deviceId);
        const bool another = started_ && deviceId != deviceId_;
        // Another device finishes the journey: its last items reach the book.
        journeys_.BeginFile(file);
        if (another) {
            WriteDays();
        }
        deviceId_ = std::move(deviceId);
        started_ = true;
    }

    void Records(std::int32_t, std::span<const track::TrackRecord> records) override {
        book_.Add(records);
        journeys_.Records(records);
    }

    bool EndFile(track::TextView) override {
        journeys_.EndFile();
        return true;
    }

    void End() override {
        journeys_.End();
        if (started_) {
            WriteDays();
        }
    }

    bool FollowsJourneys() const noexcept override { return true; }
    bool WritesInParts() const noexcept override { return &rows_ == &lines_; }
    std::unique_ptr<RecordWriter> Part(OutputBuffer& out, Notes& notes) const override {
        return MakeTablePart(options_, out, notes);
    }

private:
    void OnTripPlace(const journey::Point& point) override { book_.OnTripPlace(point); }
    void OnTrip(const journey::Trip& trip, const journey::ItemFile&) override { book_.OnTrip(trip); }
    void OnStop(const journey::Stop& stop, const journey::ItemFile&) override { book_.OnStop(stop); }
    void OnFuelEvent(const journey::FuelEvent& event, const journey::ItemFile&) override { book_.OnFuelEvent(event); }

    void WriteDays() {
        for (const journey::Day& day : book_.Close()) {
            rows_.Row(journey::DayCells(day, deviceId_));
        }
    }

    OutputBuffer& out_;
    const bool tsv_;
    const bool header_;
    const bool bom_;
    DelimitedRows lines_;
    RowSink& rows_;   // lines_, or the caller's
    journey::DayBook book_;
    journey::Journeys journeys_;
    const WriterOptions options_;   // for the parts
    std::string deviceId_;   // the journey's device
    bool started_ = false;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeDailyWriter(const WriterOptions& options, OutputBuffer& out) {
    return std::make_unique<DailyWriter>(options, out, nullptr);
}

std::unique_ptr<RecordWriter> MakeDailyWriter(const WriterOptions& options, OutputBuffer& out, RowSink& rows) {
    return std::make_unique<DailyWriter>(options, out, &rows);
}

}  // namespace formats
