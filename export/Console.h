#pragma once
// Text to the user: diagnostics on standard error, help on standard output,
// and the conversion of the program's texts to UTF-8.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "track/Text.h"

namespace exporter {

// The text as UTF-8, always valid. On Windows the UTF-16 text is converted
// (an unpaired surrogate becomes U+FFFD); elsewhere the text is taken as
// UTF-8 and every byte sequence that is not becomes U+FFFD (a file name on
// Linux may hold any bytes).
std::string ToUtf8(track::TextView text);

// Appends `text` as UTF-8 to `into`.
void AppendUtf8(std::string& into, track::TextView text);

// A count in decimal digits.
track::Text ToText(std::uint64_t number);

// Writes one line to standard error: in the console's own characters when
// standard error is a console, as UTF-8 otherwise.
void WriteErrorLine(track::TextView line);

// Writes ASCII text to standard output as it stands.
void WriteOutText(std::string_view text);

// The system's description of an error number (errno on POSIX, the
// GetLastError code on Windows).
track::Text SystemErrorText(unsigned long code);

// The parts one after the other.
track::Text Joined(std::initializer_list<track::TextView> parts);

}  // namespace exporter
