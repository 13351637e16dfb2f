#include "export/Export.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "export/Console.h"
#include "formats/Output.h"
#include "formats/Threads.h"
#include "report/Writers.h"
#include "track/FileIdentity.h"

#ifndef GORVANE_VERSION
#define GORVANE_VERSION "0"
#endif

namespace exporter {

namespace {

using track::Text;
using track::TextView;

constexpr TextView kProgram = TRACK_TEXT("gorvane-export");

constexpr std::string_view kVersion = "gorvane-export (Gorvane) " GORVANE_VERSION "\n";

int Run(std::span<const Text> arguments, const FileOpener& open) {
    Options options;
    if (const auto complaint = ParseArguments(arguments, options)) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": "), *complaint}));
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

    const bool toFile = options.output && *options.output != TRACK_TEXT("-");
    const Text outputName = toFile ? *options.output : Text(TRACK_TEXT("standard output"));
    // A workbook is binary: never onto a terminal.
    if (!toFile && options.format == Format::kXlsx && OutputIsTerminal()) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": xlsx is not written to a terminal: give -o FILE, or send "
                                                    "standard output to a file or a pipe")}));
        WriteErrorLine(TRACK_TEXT("Try 'gorvane-export --help' for more information."));
        return kExitUsage;
    }
    // A track file is never written over, however the output names it.
    if (toFile) {
        if (const auto input = track::InputOverwrittenBy(outputName, options.paths)) {
            WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot write "), outputName,
                                   TRACK_TEXT(": it is the same file as the input "), *input}));
            return kExitUsage;
        }
    }
    OutputFile file;
    if (toFile && !file.Create(*options.output)) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot create "), outputName, TRACK_TEXT(": "),
                               file.TemporaryFailed() ? TRACK_TEXT("a temporary file beside it cannot be created: ")
                                                      : TRACK_TEXT(""),
                               SystemErrorText(file.ErrorCode())}));
        return kExitFailure;
    }
    OutputBuffer out(toFile ? file.Stream() : stdout);
    WriterOptions writerOptions;
    writerOptions.format = options.format;
    writerOptions.header = options.header;
    writerOptions.bom = options.bom;
    writerOptions.utcOffset = options.utcOffset;
    writerOptions.summary = options.summary;
    writerOptions.trips = options.trips;
    writerOptions.fuel = options.fuel;
    writerOptions.daily = options.daily;
    writerOptions.threads = ThreadCount(options.threads);
    writerOptions.journey = options.journey;
    if (options.tiles) {
        writerOptions.tiles = ToUtf8(*options.tiles);
    }
    if (options.lang) {
        writerOptions.lang = ToUtf8(*options.lang);
    }
    ErrorLineNotes notes;
    const bool whole = RunExport(options.paths, writerOptions, out, notes, options.salvage, open);
    if (!out.Flush()) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot write "), outputName, TRACK_TEXT(": "),
                               SystemErrorText(out.ErrorCode())}));
        return kExitFailure;
    }
    if (toFile && !file.Commit()) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": cannot write "), outputName, TRACK_TEXT(": "),
                               SystemErrorText(file.ErrorCode())}));
        return kExitFailure;
    }
    return whole ? kExitSuccess : kExitFailure;
}

}  // namespace

int Main(std::span<const Text> arguments, const FileOpener& open) noexcept {
    try {
        return Run(arguments, open);
    } catch (const std::bad_alloc&) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": out of memory")}));
    } catch (const std::exception& error) {
        const std::string_view what = error.what();
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": "), Text(what.begin(), what.end())}));
    } catch (...) {
        WriteErrorLine(Joined({kProgram, TRACK_TEXT(": unexpected failure")}));
    }
    return kExitFailure;
}

}  // namespace exporter
