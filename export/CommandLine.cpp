// The command line of gorvane-export: its options, what they combine with,
// and the help text.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "export/Console.h"
#include "export/Export.h"
#include "journey/Places.h"

namespace exporter {

using track::Text;
using track::TextView;

namespace {

// The upper bound of --threads. The message for a bad value spells out 256 as text, so the two
// have to change together.
constexpr unsigned kMostThreads = 256;

// Printed as it stands. Defaults, limits and the rules of what combines are written out here by
// hand, so a change to an option in ParseArguments or to a default elsewhere needs a matching
// change in this text.
constexpr std::string_view kUsage =
    "Usage: gorvane-export [OPTION]... PATH...\n"
    "Writes the records of GPS track files (*.dat) as CSV, TSV, GPX, KML or\n"
    "GeoJSON, or a summary of each file, or the trips, stops and fuel events\n"
    "in them, the visits of places and the stretches of speeding, or a report\n"
    "page of them all, or an Excel workbook of it all.\n"
    "Each PATH is a track file, or a folder whose *.dat files are taken in name\n"
    "order. Rows are numbered on across all files.\n"
    "\n"
    "  -f, --format FORMAT  csv (the default, RFC 4180), tsv, gpx (GPX 1.1),\n"
    "                       kml (KML 2.2), geojson (RFC 7946) or html (a\n"
    "                       report page to open in a browser: the track on\n"
    "                       a map, speed, fuel and mileage over time, trips,\n"
    "                       stops and fuel events, each file's summary) or\n"
    "                       xlsx (an Excel workbook, see below)\n"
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
    "                       datetime, GPS distance in km (the whole track),\n"
    "                       km driven (the trips' alone, without a parked\n"
    "                       GPS's jitter), first and last Mileage, largest\n"
    "                       Speed, first and last Fuel, and\n"
    "                       counts of dates that are not real, positions out of\n"
    "                       range or without a fix (0,0), times that go\n"
    "                       backwards and trailing bytes; then the trips and\n"
    "                       stops, moving and stopped seconds, fills, fuel\n"
    "                       filled, drains and fuel drained that began in it\n"
    "      --trips          one row per trip and per stop instead of the\n"
    "                       records (csv, tsv or geojson), in time order:\n"
    "                       path, devIDNO, kind (trip or stop), start, end,\n"
    "                       seconds, start and end place, GPS km, mileage km,\n"
    "                       largest and average speed, fuel at start and end,\n"
    "                       fuel used\n"
    "      --fuel           one row per fuel fill or drain while stopped (csv,\n"
    "                       tsv or geojson): path, devIDNO, kind (fill or\n"
    "                       drain), start, end, place, level before and after,\n"
    "                       change\n"
    "      --daily          one row per device and day of the tracker's clock\n"
    "                       (csv or tsv), each device's days in date order:\n"
    "                       devIDNO, date, first and last datetime, records,\n"
    "                       km driven (the trips' GPS km), mileage km, largest\n"
    "                       speed, moving and stopped seconds (split at\n"
    "                       midnight), trips, fuel used while driving, fills,\n"
    "                       fuel filled, drains, fuel drained\n"
    "      --places=FILE    the places to watch: a CSV file with a header row\n"
    "                       name,lat,lng,radius[,speedLimit] (one circle a\n"
    "                       row: centre in degrees, radius in metres, an\n"
    "                       optional speed limit in km/h; UTF-8, names in\n"
    "                       double quotes where they hold a comma), or a\n"
    "                       GeoJSON FeatureCollection of Polygon and\n"
    "                       MultiPolygon areas (holes honoured) and of Point\n"
    "                       circles with a \"radius\" property in metres, each\n"
    "                       with a \"name\" and an optional \"speedLimit\"\n"
    "                       property; at most 100000 places. For --visits,\n"
    "                       --speeding, html and xlsx\n"
    "      --visits         one row per visit of a place instead of the records\n"
    "                       (csv, tsv or geojson; needs --places): path,\n"
    "                       devIDNO, place, arrive, leave, seconds, seconds\n"
    "                       stopped. A visit lasts from the first record\n"
    "                       inside to the last one before 2 minutes or more\n"
    "                       outside; geojson: a point at the place's centre\n"
    "      --visit-minutes=MINUTES\n"
    "                       shorter visits are left out (default 1; 0 keeps\n"
    "                       every visit)\n"
    "      --speeding       one row per stretch above the speed limit instead\n"
    "                       of the records (csv, tsv or geojson; needs\n"
    "                       --speed-limit): path, devIDNO, start, end, seconds,\n"
    "                       limit, largest and average speed, GPS km, place of\n"
    "                       the largest speed. Inside places with a\n"
    "                       speedLimit the lowest of theirs is the limit. A\n"
    "                       stretch ends at a record at or below the limit, a\n"
    "                       gap of more than 60 seconds or a change of the\n"
    "                       limit; geojson: a line along it\n"
    "      --speed-limit=KMH\n"
    "                       the speed limit in km/h (--speeding, html and xlsx)\n"
    "      --speeding-seconds=SECONDS\n"
    "                       shorter stretches are left out (default 10, at\n"
    "                       least 1: a single record is never a stretch)\n"
    "      --stop-radius=METRES\n"
    "                       a stop stays within this distance of its first\n"
    "                       place (default 200)\n"
    "      --stop-minutes=MINUTES\n"
    "                       and lasts at least this long (default 3)\n"
    "      --fuel-change=FUEL\n"
    "                       the least rise or fall of the fuel level within ten\n"
    "                       minutes that is a fill or drain (default 5.00)\n"
    "      --tiles=URL      html: the map's tile server, an http:// or https://\n"
    "                       URL with {z}, {x} and {y} (the default is\n"
    "                       OpenStreetMap's)\n"
    "      --lang=LANG      html: the page's language, zh (Simplified Chinese)\n"
    "                       or en (English); without it the page follows the\n"
    "                       browser's languages (a switch on the page changes it)\n"
    "      --threads=N      work on N threads (default: one per processor; 1\n"
    "                       works on one); the output is the same whatever N\n"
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
    "whose date and time is not real has no time. The files of one device are\n"
    "one journey, taken together in the order given whatever lies between\n"
    "them: a stop across midnight is one stop, and a device is one device in\n"
    "--summary, --trips, --fuel, --daily and the report (the records keep the\n"
    "order given).\n"
    "\n"
    "xlsx writes one workbook with a sheet for the records (\"Records\"; past\n"
    "1,048,575 records they go on in \"Records 2\", \"Records 3\", ...) and one\n"
    "for each table: \"Files\" (--summary's rows), \"Daily\" (--daily's),\n"
    "\"Trips\" (--trips') and \"Fuel\" (--fuel's), so none of those options\n"
    "applies to it; --stop-radius, --stop-minutes and --fuel-change do. With\n"
    "--places it holds \"Visits\" (--visits' rows) and with --speed-limit\n"
    "\"Speeding\" (--speeding's), which --visit-minutes and --speeding-seconds\n"
    "rule as they rule those tables. Cells are typed: times are Excel\n"
    "date-times of the tracker's clock (a date that is not real stays text),\n"
    "numbers are numbers with the table's decimals (ParkingTime shows as\n"
    "\"190 s\" and sums), device ids, paths and places' names are text.\n"
    "Each sheet's heading row stays in view and has a filter. The workbook is\n"
    "never written onto a terminal.\n"
    "\n"
    "Exit status: 0 when every file was exported (with --salvage, also one that\n"
    "had bytes left out), 1 when a file was refused, failed or changed while it\n"
    "was read, or the output could not be written, 2 on a usage error.\n";

// A tile server's URL template: http:// or https://, then a host, with
// {z}, {x} and {y} in it; no space, quote or control character.
bool IsTileTemplate(TextView url) {
    // substr cuts the length to what is there, so a text shorter than the prefix compares unequal
    // instead of being read past its end.
    const auto starts = [&](TextView prefix) { return url.substr(0, prefix.size()) == prefix; };
    const std::size_t scheme = starts(TRACK_TEXT("https://")) ? 8 : starts(TRACK_TEXT("http://")) ? 7 : 0;
    if (scheme == 0 || url.size() == scheme || url[scheme] == '/') {
        return false;
    }
    for (const auto c : url) {
        // Where track::Char is signed, a byte of a non-ASCII character would be negative and pass
        // for a control character in the test below. The unsigned value avoids that.
        const auto code = static_cast<std::make_unsigned_t<track::Char>>(c);
        if (code <= ' ' || code == '"' || code == '\\' || code == 0x7f) {
            return false;
        }
    }
    // The three placeholders may stand in any order and anywhere in the URL, and may be repeated.
    return url.find(TRACK_TEXT("{z}")) != TextView::npos && url.find(TRACK_TEXT("{x}")) != TextView::npos &&
           url.find(TRACK_TEXT("{y}")) != TextView::npos;
}

// A plain decimal number above 0: digits with at most one point, as
// "200", "2.5" or ".5", of any length. Nothing for any other text. A number
// beyond what a double holds is the largest double, one too close to 0 the
// smallest above it.
std::optional<double> PositiveDecimal(TextView text) {
    const std::string utf8 = track::ToUtf8(text);
    std::size_t digits = 0;
    std::size_t points = 0;
    bool nonZero = false;
    // Letting through digits and points alone keeps out forms that from_chars would accept by
    // itself, such as "-5", "inf" and "nan". It also counts what the next test needs.
    for (const char c : utf8) {
        if (c >= '0' && c <= '9') {
            ++digits;
            nonZero = nonZero || c != '0';
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // Refuses "" and "." (no digit), "1.2.3" (two points) and "0.00" (no digit but zeros). With a
    // true zero gone, a result out of range below can only mean a number too large or too close to
    // 0.
    if (digits == 0 || points > 1 || !nonZero) {
        return std::nullopt;
    }
    double value = 0;
    // from_chars reads a point as the decimal separator whatever the locale, so "2.5" means the
    // same on every system.
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value,
                                              std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
        // from_chars reports both ends of the range with the same error, so the text decides. In
        // "1" followed by 400 zeros the first character other than 0 is at index 0 and there is no
        // point, so it is large. In "0.000...1" that character is the point itself, at index 1, so
        // it is not before the point and the number is small.
        const bool large = utf8.find_first_not_of('0') < utf8.find('.');
        return large ? std::numeric_limits<double>::max() : std::numeric_limits<double>::denorm_min();
    }
    // The whole text must have been read and the value be above 0, so a caller that gets a number
    // can rely on both.
    if (error != std::errc() || end != utf8.data() + utf8.size() || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// The view refers to a constant of the program, so it stays valid until exit and nobody has to
// free it.
std::string_view UsageText() noexcept {
    return kUsage;
}

// Works in two passes: the loop reads the arguments from left to right into options, then the
// checks after it refuse combinations that make no sense. Nothing returned means success, a text
// is the message for the user. After a message, options holds whatever was read up to then and
// should not be used. The first element is read like the others, so the program's name must not be
// among the arguments. When an option with a value is repeated, the last value stays.
std::optional<Text> ParseArguments(std::span<const Text> arguments, Options& options) {
    bool onlyPaths = false;
    // The index also moves inside takeValue, which steps over an argument used as a value.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Text& argument = arguments[i];
        // An empty argument and a lone "-" are too short to be options and count as paths, as does
        // whatever follows "--".
        if (onlyPaths || argument.size() < 2 || argument[0] != '-') {
            options.paths.push_back(argument);
            continue;
        }
        if (argument == TRACK_TEXT("--")) {
            // Lets a path begin with a dash: after "--", the argument "-x.dat" is a path. A "--"
            // that directly follows an option still waiting for its value is taken as that value
            // and does not get here.
            onlyPaths = true;
            continue;
        }
        // "--name=value", "--name value", "-xvalue" or "-x value".
        TextView name = argument;
        // Set when the value is attached to the option itself. "--output=" sets it to an empty
        // text, which is different from no value at all.
        std::optional<Text> value;
        if (argument[1] == '-') {
            // The split is at the first equals sign, so a value may hold more of them, as a URL
            // with a query does.
            if (const auto equals = argument.find('='); equals != Text::npos) {
                name = name.substr(0, equals);
                value = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            // The rest of a short option is its value: "-fcsv" is -f with "csv". Short options
            // therefore cannot be bundled, and "-f=csv" asks for a format named "=csv", which is
            // refused.
            name = name.substr(0, 2);
            value = argument.substr(2);
        }
        // Gives the attached value or else uses up the next argument, whatever it looks like:
        // "--output --bom" names a file "--bom". Without an attached value a second call would
        // swallow another argument, so each branch calls it once. Nothing comes back when the list
        // has ended.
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
                return formats::Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FORMAT")});
            }
            // Format names are compared exactly, so "CSV" is an unknown format.
            if (*format == TRACK_TEXT("csv")) {
                options.format = formats::Format::kCsv;
            } else if (*format == TRACK_TEXT("tsv")) {
                options.format = formats::Format::kTsv;
            } else if (*format == TRACK_TEXT("gpx")) {
                options.format = formats::Format::kGpx;
            } else if (*format == TRACK_TEXT("kml")) {
                options.format = formats::Format::kKml;
            } else if (*format == TRACK_TEXT("geojson")) {
                options.format = formats::Format::kGeoJson;
            } else if (*format == TRACK_TEXT("html")) {
                options.format = formats::Format::kHtml;
            } else if (*format == TRACK_TEXT("xlsx")) {
                options.format = formats::Format::kXlsx;
            } else {
                return formats::Joined({TRACK_TEXT("unknown format '"), *format,
                               TRACK_TEXT("' (csv, tsv, gpx, kml, geojson, html or xlsx)")});
            }
        } else if (name == TRACK_TEXT("--utc-offset")) {
            const auto offset = takeValue();
            if (!offset) {
                return formats::Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs an OFFSET")});
            }
            // A refused text leaves the offset empty, and the return below keeps that from being
            // taken for an option that was not given.
            options.utcOffset = formats::ParseUtcOffset(*offset);
            if (!options.utcOffset) {
                return formats::Joined({TRACK_TEXT("invalid UTC offset '"), *offset,
                               TRACK_TEXT("' (+HH:MM, -HHMM, +HH or Z, at most 14:00 either way)")});
            }
        } else if (name == TRACK_TEXT("--tiles")) {
            options.tiles = takeValue();
            // A missing value and a bad one share this message. Without a value, the quotes in it
            // are empty.
            if (!options.tiles || !IsTileTemplate(*options.tiles)) {
                return formats::Joined({TRACK_TEXT("invalid tile URL '"), options.tiles.value_or(Text()),
                               TRACK_TEXT("' (http:// or https:// with {z}, {x} and {y})")});
            }
        } else if (name == TRACK_TEXT("--lang")) {
            options.lang = takeValue();
            if (!options.lang || (*options.lang != TRACK_TEXT("zh") && *options.lang != TRACK_TEXT("en"))) {
                return formats::Joined({TRACK_TEXT("invalid language '"), options.lang.value_or(Text()),
                               TRACK_TEXT("' (zh or en)")});
            }
        } else if (name == TRACK_TEXT("--stop-radius") || name == TRACK_TEXT("--stop-minutes") ||
                   name == TRACK_TEXT("--fuel-change")) {
            // Kept as a text of its own, both for the messages and for journeyRule, which has to
            // last after this loop.
            const Text option(name);
            // A missing value becomes an empty text, which PositiveDecimal refuses, so it gets the
            // same message as a bad number.
            const Text text = takeValue().value_or(Text());
            const std::optional<double> number = PositiveDecimal(text);
            // The first of the three options given is remembered, so that the check at the end can
            // name it when the chosen output has no use for it.
            if (!options.journeyRule) {
                options.journeyRule = option;
            }
            const auto invalid = [&](TextView what) {
                return formats::Joined({TRACK_TEXT("invalid value '"), text, TRACK_TEXT("' for "), option, TRACK_TEXT(" ("),
                               what, TRACK_TEXT(")")});
            };
            if (option == TRACK_TEXT("--stop-radius")) {
                if (!number) {
                    return invalid(TRACK_TEXT("metres, a number above 0"));
                }
                // Taken without rounding or an upper bound; a number beyond a double arrives here
                // as the largest double.
                options.journey.stopRadiusMetres = *number;
            } else if (option == TRACK_TEXT("--stop-minutes")) {
                // A billion minutes is longer than any track's clock runs:
                // a longer time works the same.
                const long long seconds = number ? std::llround(std::min(*number, 1e9) * 60) : 0;
                // Covers a refused number, which became 0 above, and one that rounds to 0 seconds:
                // 0.008 minutes is 0.48 s and is refused, 0.01 minutes is 0.6 s and becomes 1 s.
                if (seconds < 1) {
                    return invalid(TRACK_TEXT("minutes, a number above 0: at least a second"));
                }
                options.journey.stopSeconds = seconds;
            } else {
                // Ten million is far past the largest fuel a record holds.
                const long long hundredths = number ? std::llround(std::min(*number, 1e7) * 100) : 0;
                // Works in hundredths, the unit of the records' fuel: 5 becomes 500, while 0.004
                // rounds to 0 and is refused along with texts that are no number.
                if (hundredths < 1) {
                    return invalid(TRACK_TEXT("the table's fuel units, a number above 0: at least 0.01"));
                }
                // The cap above keeps the value at or below 1,000,000,000, which fits 32 bits, so
                // the cast loses nothing.
                options.journey.fuelChange = static_cast<std::uint32_t>(hundredths);
            }
        } else if (name == TRACK_TEXT("--places")) {
            // The name alone is stored; the file is not opened while the arguments are read.
            options.places = takeValue();
            if (!options.places || options.places->empty()) {
                return formats::Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FILE")});
            }
        } else if (name == TRACK_TEXT("--speed-limit")) {
            const Text text = takeValue().value_or(Text());
            const std::optional<double> number = PositiveDecimal(text);
            // SpeedLimitTenths sets the range, and an empty result from it is reported in the same
            // way as a text that is not a number.
            const std::optional<std::uint32_t> tenths =
                number ? journey::SpeedLimitTenths(*number) : std::nullopt;
            if (!tenths) {
                return formats::Joined({TRACK_TEXT("invalid value '"), text,
                               TRACK_TEXT("' for --speed-limit (km/h, a number above 0 and at most 10000)")});
            }
            options.watch.speedLimit = *tenths;
            // Notes that the option was given, so that the checks below need not read a meaning
            // into the limit's value.
            options.speedLimit = true;
        } else if (name == TRACK_TEXT("--visit-minutes")) {
            const Text text = takeValue().value_or(Text());
            const std::string utf8 = track::ToUtf8(text);
            // PositiveDecimal refuses zero, but here it is a valid choice that keeps every visit,
            // so it is recognised apart. "0", "0.0" and ".0" pass; "." has no digit and "0.0.0"
            // has two points, so both fail.
            const bool zero = !utf8.empty() && utf8.find_first_not_of("0.") == std::string::npos &&
                              utf8.find_first_of('0') != std::string::npos &&
                              std::count(utf8.begin(), utf8.end(), '.') <= 1;
            const std::optional<double> number = PositiveDecimal(text);
            if (!zero && !number) {
                return formats::Joined({TRACK_TEXT("invalid value '"), text,
                               TRACK_TEXT("' for --visit-minutes (minutes, a number of 0 or more)")});
            }
            // The number is read when zero is false, and the test above has then made sure there
            // is one. 0.5 becomes 30 s, and the cap keeps the product within the range of llround.
            options.watch.visitSeconds = zero ? 0 : std::llround(std::min(*number, 1e9) * 60);
            // The checks below ask whether this is set, to refuse the option where no visits are
            // written.
            options.visitRule = Text(name);
        } else if (name == TRACK_TEXT("--speeding-seconds")) {
            const Text text = takeValue().value_or(Text());
            const std::string utf8 = track::ToUtf8(text);
            unsigned seconds = 0;
            // Reading into an unsigned number refuses a minus sign, and from_chars takes no plus
            // sign or leading space either. "10s" and "1.5" stop before the end of the text, which
            // the test below notices, and a number too large for the type comes back as an error.
            const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), seconds);
            if (utf8.empty() || error != std::errc() || end != utf8.data() + utf8.size() || seconds < 1 ||
                seconds > 86400) {
                return formats::Joined({TRACK_TEXT("invalid value '"), text,
                               TRACK_TEXT("' for --speeding-seconds (a whole number from 1 to 86400)")});
            }
            options.watch.speedingSeconds = seconds;
            options.speedingRule = Text(name);
        } else if (name == TRACK_TEXT("--threads")) {
            const Text text = takeValue().value_or(Text());
            const std::string utf8 = track::ToUtf8(text);
            unsigned count = 0;
            // Read as strictly as --speeding-seconds: digits from the first character to the last,
            // with a result from 1 to kMostThreads.
            const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), count);
            if (utf8.empty() || error != std::errc() || end != utf8.data() + utf8.size() || count < 1 ||
                count > kMostThreads || utf8[0] == '+') {
                return formats::Joined({TRACK_TEXT("invalid value '"), text,
                               TRACK_TEXT("' for --threads (a whole number from 1 to 256)")});
            }
            options.threads = count;
        } else if (name == TRACK_TEXT("--output") || name == TRACK_TEXT("-o")) {
            options.output = takeValue();
            // An empty name, as from "--output=", is refused like a missing one.
            if (!options.output || options.output->empty()) {
                return formats::Joined({TRACK_TEXT("option '"), name, TRACK_TEXT("' needs a FILE")});
            }
        } else if (value) {
            // The options handled above take a value and the ones below do not, so an attached
            // value here is an error: "--bom=1" and "-hf" end up in this branch. A new option with
            // a value belongs above this point, a plain switch below it.
            return formats::Joined({TRACK_TEXT("unknown option '"), argument, TRACK_TEXT("'")});
        } else if (name == TRACK_TEXT("--bom")) {
            options.bom = true;
        } else if (name == TRACK_TEXT("--no-header")) {
            // The one switch here that turns something off, so the check further down looks for
            // false.
            options.header = false;
        } else if (name == TRACK_TEXT("--summary")) {
            options.summary = true;
        } else if (name == TRACK_TEXT("--trips")) {
            options.trips = true;
        } else if (name == TRACK_TEXT("--fuel")) {
            options.fuel = true;
        } else if (name == TRACK_TEXT("--daily")) {
            options.daily = true;
        } else if (name == TRACK_TEXT("--visits")) {
            options.watch.visits = true;
        } else if (name == TRACK_TEXT("--speeding")) {
            options.watch.speeding = true;
        } else if (name == TRACK_TEXT("--salvage")) {
            options.salvage = true;
        } else if (name == TRACK_TEXT("--help") || name == TRACK_TEXT("-h")) {
            options.help = true;
        } else if (name == TRACK_TEXT("--version")) {
            options.version = true;
        } else {
            // Quotes the argument as typed. Long names cannot be shortened, so "--sum" arrives
            // here too.
            return formats::Joined({TRACK_TEXT("unknown option '"), argument, TRACK_TEXT("'")});
        }
    }
    // Help and version need no PATH and ignore the combinations. A mistake in any argument is
    // still reported first, even one after --help, because the loop has to finish before this is
    // reached.
    if (options.help || options.version) {
        return std::nullopt;
    }
    // From here on the first rule broken decides the message, so the order of the checks is what
    // the user sees when several apply.
    const bool delimited = options.format == formats::Format::kCsv || options.format == formats::Format::kTsv;
    if (!options.header && !delimited) {
        return Text(TRACK_TEXT("--no-header applies to csv and tsv only"));
    }
    // Comes before the checks on combining, so xlsx with both --summary and --trips is told that
    // neither is needed instead of being asked to choose one.
    if (options.format == formats::Format::kXlsx && (options.summary || options.trips || options.fuel || options.daily)) {
        // Names one option in this fixed order, whatever order they were typed in. The last case
        // is reached when the other three are off, and the condition above then leaves --daily.
        const TextView mode = options.summary ? TRACK_TEXT("--summary")
                              : options.trips ? TRACK_TEXT("--trips")
                              : options.fuel  ? TRACK_TEXT("--fuel")
                                              : TRACK_TEXT("--daily");
        return formats::Joined({mode, TRACK_TEXT(" does not apply to xlsx: the workbook holds the records and every table")});
    }
    // Each switch counts as 0 or 1, so a sum of 2 or 3 means that several tables were asked for at
    // once.
    if (int{options.summary} + int{options.trips} + int{options.fuel} > 1) {
        return Text(TRACK_TEXT("--summary, --trips and --fuel do not combine: one of them at a time"));
    }
    if (options.daily && (options.summary || options.trips || options.fuel)) {
        return Text(TRACK_TEXT("--daily does not combine with --summary, --trips or --fuel: one of them at a time"));
    }
    if (options.daily && !delimited) {
        return Text(TRACK_TEXT("--daily writes csv or tsv only"));
    }
    if (options.summary && !delimited) {
        return Text(TRACK_TEXT("--summary writes csv or tsv only"));
    }
    // GeoJSON is allowed here, unlike for --summary and --daily. At most one of the two switches
    // can still be on, so the message names the right one.
    if ((options.trips || options.fuel) && !delimited && options.format != formats::Format::kGeoJson) {
        return Text(options.trips ? TRACK_TEXT("--trips writes csv, tsv or geojson only")
                                  : TRACK_TEXT("--fuel writes csv, tsv or geojson only"));
    }
    const bool visits = options.watch.visits;
    const bool speeding = options.watch.speeding;
    const bool html = options.format == formats::Format::kHtml;
    // Together with the test after it and those above, this leaves at most one kind of table
    // selected, which the later messages rely on.
    if ((visits || speeding) && (options.summary || options.trips || options.fuel || options.daily)) {
        return Text(TRACK_TEXT("--visits and --speeding do not combine with --summary, --trips, --fuel or --daily: "
                               "one of them at a time"));
    }
    if (visits && speeding) {
        return Text(TRACK_TEXT("--visits and --speeding do not combine: one of them at a time"));
    }
    // As with --trips and --fuel, these tables can also be written as geojson.
    if ((visits || speeding) && !delimited && options.format != formats::Format::kGeoJson) {
        return Text(visits ? TRACK_TEXT("--visits writes csv, tsv or geojson only")
                           : TRACK_TEXT("--speeding writes csv, tsv or geojson only"));
    }
    if (visits && !options.places) {
        return Text(TRACK_TEXT("--visits needs --places=FILE"));
    }
    // A limit of its own in the places file does not replace the option: --speeding asks for
    // --speed-limit even when --places is given.
    if (speeding && !options.speedLimit) {
        return Text(TRACK_TEXT("--speeding needs --speed-limit=KMH"));
    }
    // The workbook's Visits sheet comes with --places, its Speeding sheet
    // with --speed-limit.
    const bool xlsx = options.format == formats::Format::kXlsx;
    // --speeding accepts places because they can carry limits of their own; the records and the
    // other tables have no use for them.
    if (options.places && !visits && !speeding && !html && !xlsx) {
        return Text(TRACK_TEXT("--places applies to --visits, --speeding, html and xlsx only"));
    }
    if (options.speedLimit && !speeding && !html && !xlsx) {
        return Text(TRACK_TEXT("--speed-limit applies to --speeding, html and xlsx only"));
    }
    // html is accepted with or without --places, but xlsx needs them, since the workbook has no
    // Visits sheet otherwise.
    if (options.visitRule && !visits && !html && !(xlsx && options.places)) {
        return Text(TRACK_TEXT("--visit-minutes applies to --visits, html and xlsx with --places only"));
    }
    // The same rule for the Speeding sheet, which depends on --speed-limit.
    if (options.speedingRule && !speeding && !html && !(xlsx && options.speedLimit)) {
        return Text(TRACK_TEXT("--speeding-seconds applies to --speeding, html and xlsx with --speed-limit only"));
    }
    // --visits is among the outputs that accept the stop and fuel options because it reports the
    // seconds stopped. --speeding is not, so "--speeding --speed-limit=80 --stop-radius=100" is
    // refused.
    if (options.journeyRule && !options.summary && !options.trips && !options.fuel && !options.daily &&
        !visits && options.format != formats::Format::kHtml && options.format != formats::Format::kXlsx) {
        return formats::Joined({*options.journeyRule,
                       TRACK_TEXT(" applies to --trips, --fuel, --summary, --daily, html and xlsx only, and to "
                                  "--visits' stops")});
    }
    if (options.utcOffset && delimited) {
        return Text(TRACK_TEXT("--utc-offset applies to gpx, kml and geojson only: csv and tsv keep the "
                               "table's datetime"));
    }
    // Kept apart from the csv and tsv check so that the message can give the workbook's own
    // reason.
    if (options.utcOffset && options.format == formats::Format::kXlsx) {
        return Text(TRACK_TEXT("--utc-offset applies to gpx, kml and geojson only: xlsx keeps the tracker's "
                               "clock, as csv does"));
    }
    if (options.tiles && options.format != formats::Format::kHtml) {
        return Text(TRACK_TEXT("--tiles applies to html only"));
    }
    if (options.lang && options.format != formats::Format::kHtml) {
        return Text(TRACK_TEXT("--lang applies to html only"));
    }
    // After this and the two checks below, --bom remains possible with csv, tsv, gpx and kml.
    if (options.bom && options.format == formats::Format::kHtml) {
        return Text(TRACK_TEXT("--bom does not apply to html"));
    }
    if (options.bom && options.format == formats::Format::kXlsx) {
        return Text(TRACK_TEXT("--bom does not apply to xlsx"));
    }
    if (options.bom && options.format == formats::Format::kGeoJson) {
        return Text(TRACK_TEXT("--bom does not apply to geojson (RFC 7946 forbids a byte-order mark)"));
    }
    // Checked last, so a wrong combination of options is reported before a missing PATH.
    if (options.paths.empty()) {
        return Text(TRACK_TEXT("no PATH given"));
    }
    // No message: the options have passed the checks and at least one path is present.
    return std::nullopt;
}

}  // namespace exporter
