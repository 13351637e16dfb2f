#pragma once
// Text to the user: diagnostics on standard error, help on standard output.

#include <string_view>

#include "formats/Notes.h"
#include "formats/Text.h"
#include "track/Text.h"

namespace exporter {

// Writes one line to standard error: in the console's own characters when
// standard error is a console, as UTF-8 otherwise.
void WriteErrorLine(track::TextView line);

// Whether standard output is a terminal (a console on Windows), where
// binary output has no place.
bool OutputIsTerminal();

// Writes ASCII text to standard output as it stands.
void WriteOutText(std::string_view text);

// The export's notes, each a line on standard error.
class ErrorLineNotes final : public formats::Notes {
public:
    void Note(track::TextView line) override { WriteErrorLine(line); }
};

}  // namespace exporter
