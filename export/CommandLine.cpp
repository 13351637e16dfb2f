// The command line of gorvane-export: its options, what they combine with,
// and the help text.

#include <cstddef>
#include <optional>
#include <string_view>

#include "export/Console.h"
#include "export/Export.h"

namespace exporter {

using track::Text;
using track::TextView;

namespace {

constexpr std::string_view kUsage =
    "Usage: gorvane-export [OPTION]... PATH...\n"
    "Writes the records of GPS track files (*.dat) as CSV, TSV, GPX, KML or\n"
    "GeoJSON, or a summary of each file.\n"
    "Each PATH is a track file, or a folder whose *.dat files are taken in name\n"
    "order. Rows are numbered on across all files.\n"
    "\n"
    "  -f, --format FORMAT  csv (the default, RFC 4180), tsv, gpx (GPX 1.1),\n"
    "                       kml (KML 2.2) or geojson (RFC 7946)\n"
    "  -o, --output FILE    write to FILE instead of standard output; FILE is\n"
    "                       replaced only once the export is complete\n"
    "      --utc-offset=OFFSET\n"
    "                       the time zone of the tracker's clock, as +HH:MM,\n"
    "                       -HHMM, +HH or Z (at most 14:00 either way): gpx, kml\n"
    "                       and geojson then write UTC times ending in Z.\n"
    "                       Without it they write the times as recorded, with\n"
    "                       no zone. csv and tsv always keep the table's text.\n"
    "      --summary        one row per file instead of its records (csv or\n"
    "                       tsv): path, devIDNO, records, first and last\n"
    "                       datetime, GPS distance in km, first and last\n"
    "                       Mileage, largest Speed, first and last Fuel, and\n"
    "                       counts of dates that are not real, positions out of\n"
    "                       range or without a fix (0,0), times that go\n"
    "                       backwards and trailing bytes\n"
    "      --salvage        export the whole records of a file whose size is\n"
    "                       not a whole number of records, leaving out the\n"
    "                       bytes after them (noted on standard error)\n"
    "      --bom            start the output with a UTF-8 byte-order mark\n"
    "                       (not geojson)\n"
    "      --no-header      leave out the header row (csv and tsv)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "A file that cannot be read, or whose size is not a whole number of 72-byte\n"
    "records (without --salvage), is reported on standard error and left out;\n"
    "the export goes on. In TSV a backslash, tab, LF or CR within a cell is\n"
    "written as \\\\, \\t, \\n or \\r. In GPX, KML and GeoJSON each file is one\n"
    "track named by its device id; a record whose latitude or longitude is out\n"
    "of range, or that is 0,0 (written without a fix), is left out, and one\n"
    "whose date and time is not real has no time.\n"
    "\n"
    "Exit status: 0 when every file was exported (with --salvage, also one that\n"
    "had bytes left out), 1 when a file was refused, failed or changed while it\n"
    "was read, or the output could not be written, 2 on a usage error.\n";

}  // namespace

std::string_view UsageText() noexcept {
    return kUsage;
}

std::optional<Text> ParseArguments(std::span<const Text> arguments, Options& options) {
    bool onlyPaths = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Text& argument = arguments[i];
        if (onlyPaths || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
            continue;
        }
        if (argument == TRACK_TEXT("--")) {
            onlyPaths = true;
            continue;
        }
        // "--name=value", "--name value", "-xvalue" or "-x value".
        TextView name = argument;
        std::optional<Text> value;
        if (argument[1] == '-') {
            if (const auto equals = argument.find('='); equals != Text::npos) {
                name = name.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = name.substr(0, 2);
            value = argument.substr(2);
        }
        const auto takeValue = [&]() -> std::optional<Text> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        if (name == TRACK_TEXT("--format") || name == TRACK_TEXT("-f")) {
            const auto format = takeValue();
            if (!format) {
                return Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FORMAT")});
            }
            if (*format == TRACK_TEXT("csv")) {
                options.format = Format::kCsv;
            } else if (*format == TRACK_TEXT("tsv")) {
                options.format = Format::kTsv;
            } else if (*format == TRACK_TEXT("gpx")) {
                options.format = Format::kGpx;
            } else if (*format == TRACK_TEXT("kml")) {
                options.format = Format::kKml;
            } else if (*format == TRACK_TEXT("geojson")) {
                options.format = Format::kGeoJson;
            } else {
                return Joined({TRACK_TEXT("unknown format '"), *format,
                               TRACK_TEXT("' (csv, tsv, gpx, kml or geojson)")});
            }
        } else if (name == TRACK_TEXT("--utc-offset")) {
            const auto offset = takeValue();
            if (!offset) {
                return Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs an OFFSET")});
            }
            options.utcOffset = ParseUtcOffset(*offset);
            if (!options.utcOffset) {
                return Joined({TRACK_TEXT("invalid UTC offset '"), *offset,
                               TRACK_TEXT("' (+HH:MM, -HHMM, +HH or Z, at most 14:00 either way)")});
            }
        } else if (name == TRACK_TEXT("--output") || name == TRACK_TEXT("-o")) {
            options.output = takeValue();
            if (!options.output || options.output->empty()) {
                return Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FILE")});
            }
        } else if (value) {
            return Joined({TRACK_TEXT("unknown option '"), argument, TRACK_TEXT("'")});
        } else if (name == TRACK_TEXT("--bom")) {
            options.bom = true;
        } else if (name == TRACK_TEXT("--no-header")) {
            options.header = false;
        } else if (name == TRACK_TEXT("--summary")) {
            options.summary = true;
        } else if (name == TRACK_TEXT("--salvage")) {
            options.salvage = true;
        } else if (name == TRACK_TEXT("--help") || name == TRACK_TEXT("-h")) {
            options.help = true;
        } else if (name == TRACK_TEXT("--version")) {
            options.version = true;
        } else {
            return Joined({TRACK_TEXT("unknown option '"), argument, TRACK_TEXT("'")});
        }
    }
    if (options.help || options.version) {
        return std::nullopt;
    }
    const bool delimited = options.format == Format::kCsv || options.format == Format::kTsv;
    if (!options.header && !delimited) {
        return Text(TRACK_TEXT("--no-header applies to csv and tsv only"));
    }
    if (options.summary && !delimited) {
        return Text(TRACK_TEXT("--summary writes csv or tsv only"));
    }
    if (options.utcOffset && delimited) {
        return Text(TRACK_TEXT("--utc-offset applies to gpx, kml and geojson only: csv and tsv keep the "
                               "table's datetime"));
    }
    if (options.bom && options.format == Format::kGeoJson) {
        return Text(TRACK_TEXT("--bom does not apply to geojson (RFC 7946 forbids a byte-order mark)"));
    }
    if (options.paths.empty()) {
        return Text(TRACK_TEXT("no PATH given"));
    }
    return std::nullopt;
}

}  // namespace exporter
