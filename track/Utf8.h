#pragma once
// Texts as UTF-8, and counts as texts.

#include <cstdint>
#include <string>

#include "track/Text.h"

namespace track {

// The text as UTF-8. On Windows the UTF-16 text is converted (an unpaired
// surrogate becomes U+FFFD); elsewhere the text already is UTF-8 and is
// returned unchanged, byte for byte.
std::string ToUtf8(TextView text);

// Appends `text` as UTF-8 to `into`.
void AppendUtf8(std::string& into, TextView text);

// A count in decimal digits.
Text ToText(std::uint64_t number);

}  // namespace track
