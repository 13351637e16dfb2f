#include "Outputs.h"

#include "formats/Notes.h"
#include "formats/Output.h"
#include "report/Writers.h"

namespace {

// gorvane-export's default options, with the format or mode of `output`.
formats::WriterOptions OptionsFor(Output output) {
    formats::WriterOptions options;
    switch (output) {
    case Output::kCsv: options.format = formats::Format::kCsv; break;
    case Output::kTsv: options.format = formats::Format::kTsv; break;
    case Output::kGpx: options.format = formats::Format::kGpx; break;
    case Output::kKml: options.format = formats::Format::kKml; break;
    case Output::kGeoJson: options.format = formats::Format::kGeoJson; break;
    case Output::kReport:
        // The window's pages speak its language.
        options.format = formats::Format::kHtml;
        options.lang = "zh";
        break;
    case Output::kTrips: options.trips = true; break;
    case Output::kFuel: options.fuel = true; break;
    case Output::kXlsx: options.format = formats::Format::kXlsx; break;
    }
    return options;
}

}  // namespace

WriteOutcome WriteOutput(Output output, const std::vector<std::wstring>& paths, const std::wstring& file) {
    formats::OutputFile target;
    if (!target.Create(file)) {
        return {.written = false, .error = target.ErrorCode(), .notes = {}};
    }
    formats::OutputBuffer out(target.Stream());
    formats::CollectedNotes notes;
    const bool whole = report::RunExport(paths, OptionsFor(output), out, notes);
    if (!out.Flush()) {
        return {.written = false, .error = out.ErrorCode(), .notes = {}};
    }
    // A file refused or cut short while it was read again: what was written
    // is not what the table shows, so it is not kept (the target discards it).
    if (!whole) {
        return {.written = false, .error = 0, .notes = std::move(notes.lines)};
    }
    if (!target.Commit()) {
        return {.written = false, .error = target.ErrorCode(), .notes = {}};
    }
    return {.written = true, .error = 0, .notes = {}};
}
