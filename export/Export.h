#pragma once
// gorvane-export: the command line and the run of one export.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/RecordWriter.h"
#include "formats/Run.h"
#include "track/Text.h"
#include "track/TrackLoader.h"

namespace exporter {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file was refused, or the output could not be written
inline constexpr int kExitUsage = 2;

struct Options {
    formats::Format format = formats::Format::kCsv;
    bool header = true;
    bool bom = false;
    bool summary = false;
    bool trips = false;
    bool fuel = false;
    bool daily = false;
    bool salvage = false;
    unsigned threads = 0;        // --threads; 0: one per processor
    journey::Settings journey;   // --stop-radius, --stop-minutes, --fuel-change
    std::optional<track::Text> journeyRule;   // the first of those given, for a usage error
    std::optional<track::Text> places;        // --places: the places file
    journey::WatchSettings watch;              // --visits, --speeding and their rules
    bool speedLimit = false;                   // --speed-limit given
    std::optional<track::Text> visitRule;      // --visit-minutes given, for a usage error
    std::optional<track::Text> speedingRule;   // --speeding-seconds given
    formats::UtcOffset utcOffset;
    std::optional<track::Text> tiles;   // html: a tile server's URL template
    std::optional<track::Text> lang;    // html: the page's language, zh or en
    bool help = false;
    bool version = false;
    std::optional<track::Text> output;  // standard output when empty or "-"
    std::vector<track::Text> paths;
};

// Reads the arguments that follow the program's name. Returns the complaint
// on a usage error.
std::optional<track::Text> ParseArguments(std::span<const track::Text> arguments, Options& options);

// What --help prints.
std::string_view UsageText() noexcept;

// The whole program: returns its exit status. No exception leaves it.
int Main(std::span<const track::Text> arguments, const formats::FileOpener& open = track::OpenForReading) noexcept;

}  // namespace exporter
