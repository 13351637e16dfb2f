#pragma once
// What --trips and --fuel share: the journeys of the export's files, fed as
// the records stream past, and their items as a table (CSV or TSV, one row an
// item) or as a GeoJSON FeatureCollection (one feature an item).

#include <cstdint>
#include <span>
#include <string_view>

#include "formats/ItemText.h"
#include "formats/Output.h"
#include "formats/RecordWriter.h"
#include "journey/Items.h"

namespace formats {

class ItemTableWriter : public RecordWriter, protected journey::ItemListener {
public:
    void Begin() override;
    void BeginFile(const journey::FileInfo& file) override { journeys_.BeginFile(file); }
    void Records(std::int32_t, std::span<const track::TrackRecord> records) override { journeys_.Records(records); }
    bool EndFile(track::TextView) override;
    void End() override;
    bool FollowsJourneys() const noexcept override { return true; }
    // CSV and TSV rows of one device follow those of the one before as they
    // are; a GeoJSON collection or a caller's rows are written in one piece.
    bool WritesInParts() const noexcept override { return !geoJson_ && &rows_ == &lines_; }
    std::unique_ptr<RecordWriter> Part(OutputBuffer& out, Notes& notes) const override {
        return MakeTablePart(options_, out, notes);
    }

protected:
    // `columns` name the rows' cells and the features' properties. Rows go
    // to `rows` when given, as CSV or TSV lines into `out` otherwise.
    ItemTableWriter(const WriterOptions& options, OutputBuffer& out, std::span<const journey::Column> columns,
                    RowSink* rows);

    // What goes before the next feature of the collection.
    // At the end, after the journeys have handed out their last items and
    // before the collection closes.
    virtual void AfterJourneys() {}

    std::string_view NextFeature() noexcept { return features_++ == 0 ? "\n" : ",\n"; }

    OutputBuffer& out_;
    const bool geoJson_;
    const bool tsv_;
    const UtcOffset offset_;

private:
    DelimitedRows lines_;

protected:
    RowSink& rows_;   // lines_, or the caller's

private:
    const std::span<const journey::Column> columns_;
    const bool header_;
    const bool bom_;
    journey::Journeys journeys_;
    std::uint64_t features_ = 0;
    const WriterOptions options_;   // for the parts
};

}  // namespace formats
