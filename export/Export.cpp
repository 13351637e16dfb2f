/*
 * Runs the command line tool from parsed arguments to exit code. Main wraps Run and turns
 * exceptions into a message and a failure code. Run goes from cheap checks to costly work:
 * arguments, help and version, the places file, the output's name, and only then the creation of
 * the output. The records are written by report::RunExport through a buffer over either a file or
 * standard output. Usage faults return kExitUsage before the output is created; later faults
 * return kExitFailure.
 */
#include "export/Export.h"

#include <cstdio>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "export/Console.h"
#include "formats/Output.h"
#include "formats/Threads.h"
#include "journey/PlacesFile.h"
#include "report/Writers.h"
#include "track/FileIdentity.h"
#include "track/TrackLoader.h"
#include "track/Utf8.h"

#ifndef GORVANE_VERSION
// A default only: a build that defines the macro itself keeps its own value.
#define GORVANE_VERSION "0"
#endif

namespace exporter {

namespace {

using track::Text;
using track::TextView;

constexpr TextView kProgram = TRACK_TEXT("gorvane-export");

constexpr std::string_view kVersion = "gorvane-export (Gorvane) " GORVANE_VERSION "\n";

// UTF-8 as the system's text: the places file's words in a message.
Text FromUtf8(std::string_view bytes) {
#ifdef _WIN32
    // On Windows the text is UTF-16, so a code point from 0x10000 up becomes a surrogate pair.
    // U+1F600 less 0x10000 is 0xF600: its upper bits give 0xD800 + 0x3D = 0xD83D, its low ten bits
    // 0xDC00 + 0x200 = 0xDE00. An invalid sequence becomes U+FFFD instead of ending the text. The
    // loop relies on a nonzero length for invalid sequences too, or it would not advance.
    Text text;
    while (!bytes.empty()) {
        const track::Utf8Sequence sequence = track::DecodeUtf8(bytes);
        char32_t code = sequence.valid ? sequence.code : 0xFFFD;
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<wchar_t>(0xD800 + (code >> 10));
            text += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<wchar_t>(code);
        }
        bytes.remove_prefix(sequence.length);
    }
    return text;
#else
    return Text(bytes);
#endif
}

// Returns the process's exit code. Each failed step reports its own message and returns at once,
// so a later step can rely on the earlier ones having succeeded.
int Run(std::span<const Text> arguments, const formats::FileOpener& open) {
    Options options;
    if (const auto complaint = ParseArguments(arguments, options)) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": "), *complaint}));
        WriteErrorLine(TRACK_TEXT("Try 'gorvane-export --help' for more information."));
        return kExitUsage;
    }
    if (options.help) {
        WriteOutText(UsageText());
        return kExitSuccess;
    }
    if (options.version) {
        WriteOutText(kVersion);
        return kExitSuccess;
    }

    // The places file: a fault in it is a usage error, before anything is written.
    std::shared_ptr<journey::Places> places;
    // Without this option the pointer stays null, which the HTML settings below rely on to tell
    // that there are no places.
    if (options.places) {
        // Read a piece at a time: its text is never held whole.
        const std::unique_ptr<track::ByteSource> file = track::OpenForReading(*options.places);
        // A file that did not open and one whose size is unknown both give an empty size, and so
        // the same "cannot read" message.
        const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
        // The largest size accepted is 4294967295 bytes, the top of the 32-bit range.
        const bool tooLarge = size && *size > std::numeric_limits<std::uint32_t>::max();
        places = std::make_shared<journey::Places>();
        bool readFailed = !size || tooLarge;
        std::optional<journey::PlacesFileError> fault;
        if (!readFailed) {
            fault = journey::ReadPlaces(*file, *places, readFailed);
        }
        // Tested before the fault, and again after ReadPlaces, which is handed the flag too: a
        // failed read is reported as such, not as a mistake in the file's text.
        if (readFailed) {
            WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": "), *options.places,
                                   tooLarge ? TRACK_TEXT(": the places file is too large")
                                            : TRACK_TEXT(": cannot read the places file")}));
            return kExitUsage;
        }
        if (fault) {
            WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": "), *options.places, TRACK_TEXT(": "),
                                   FromUtf8(fault->where), TRACK_TEXT(": "), FromUtf8(fault->what)}));
            return kExitUsage;
        }
    }

    // No output option and "-" both mean standard output.
    const bool toFile = options.output && *options.output != TRACK_TEXT("-");
    const Text outputName = toFile ? *options.output : Text(TRACK_TEXT("standard output"));
    // A workbook is binary: never onto a terminal.
    if (!toFile && options.format == formats::Format::kXlsx && OutputIsTerminal()) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": xlsx is not written to a terminal: give -o FILE, or send "
                                                    "standard output to a file or a pipe")}));
        WriteErrorLine(TRACK_TEXT("Try 'gorvane-export --help' for more information."));
        return kExitUsage;
    }
    // A track file is never written over, however the output names it.
    if (toFile) {
        // Must come before Create, so that a refused name leaves nothing created.
        if (const auto input = track::InputOverwrittenBy(outputName, options.paths)) {
            WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": cannot write "), outputName,
                                   TRACK_TEXT(": it is the same file as the input "), *input}));
            return kExitUsage;
        }
    }
    // Declared before the buffer that writes to its stream: locals are destroyed in reverse order,
    // so the file outlives the buffer.
    formats::OutputFile file;
    if (toFile && !file.Create(*options.output)) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": cannot create "), outputName, TRACK_TEXT(": "),
                               file.TemporaryFailed() ? TRACK_TEXT("a temporary file beside it cannot be created: ")
                                                      : TRACK_TEXT(""),
                               formats::SystemErrorText(file.ErrorCode())}));
        return kExitFailure;
    }
    formats::OutputBuffer out(toFile ? file.Stream() : stdout);
    formats::WriterOptions writerOptions;
    writerOptions.format = options.format;
    writerOptions.header = options.header;
    writerOptions.bom = options.bom;
    writerOptions.utcOffset = options.utcOffset;
    writerOptions.summary = options.summary;
    writerOptions.trips = options.trips;
    writerOptions.fuel = options.fuel;
    writerOptions.daily = options.daily;
    writerOptions.threads = formats::ThreadCount(options.threads);
    writerOptions.journey = options.journey;
    writerOptions.places = places;
    writerOptions.watch = options.watch;
    if (options.format == formats::Format::kHtml) {
        // The page shows the visits of the places and the speeding there is.
        writerOptions.watch.visits = places != nullptr;
        // For HTML both settings replace what was copied from the options. Speeding is on when
        // there is a general limit or when a place has its own; the null test must come first, as
        // places may be absent.
        writerOptions.watch.speeding = options.speedLimit || (places && places->HasSpeedLimits());
    }
    if (options.tiles) {
        writerOptions.tiles = track::ToUtf8(*options.tiles);
    }
    if (options.lang) {
        writerOptions.lang = track::ToUtf8(*options.lang);
    }
    ErrorLineNotes notes;
    // A false result does not stop the steps below: what was written is still flushed and
    // committed, and only the exit code tells that the export was not whole.
    const bool whole = report::RunExport(options.paths, writerOptions, out, notes, options.salvage, open);
    // The buffer must be emptied before Commit, or its last bytes would be missing from the
    // committed file. A failed flush returns without committing.
    if (!out.Flush()) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": cannot write "), outputName, TRACK_TEXT(": "),
                               formats::SystemErrorText(out.ErrorCode())}));
        return kExitFailure;
    }
    if (toFile && !file.Commit()) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": cannot write "), outputName, TRACK_TEXT(": "),
                               formats::SystemErrorText(file.ErrorCode())}));
        return kExitFailure;
    }
    return whole ? kExitSuccess : kExitFailure;
}

}  // namespace

// Being noexcept, it must catch everything here, since an escaping exception would end the
// process. The bad_alloc handler stands first because that type derives from std::exception, whose
// handler would otherwise take it.
int Main(std::span<const Text> arguments, const formats::FileOpener& open) noexcept {
    try {
        return Run(arguments, open);
    } catch (const std::bad_alloc&) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": out of memory")}));
    } catch (const std::exception& error) {
        const std::string_view what = error.what();
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": "), Text(what.begin(), what.end())}));
    } catch (...) {
        WriteErrorLine(formats::Joined({kProgram, TRACK_TEXT(": unexpected failure")}));
    }
    return kExitFailure;
}

}  // namespace exporter
