#pragma once
// Texts as UTF-8, and counts as texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "track/Text.h"

namespace track {

// The text as UTF-8, always valid. On Windows the UTF-16 text is converted
// (an unpaired surrogate becomes U+FFFD); elsewhere the text is taken as
// UTF-8 and each byte sequence that is not (see DecodeUtf8) becomes U+FFFD:
// a file name on Linux may hold any bytes.
std::string ToUtf8(TextView text);

// Appends `text` as UTF-8 to `into`.
void AppendUtf8(std::string& into, TextView text);

// One UTF-8 sequence at the start of `bytes`, which is not empty: its code
// point and length, or a length and no code point when it is not UTF-8 (a
// lead byte that cannot start one, a sequence cut short, overlong, a
// surrogate, or past U+10FFFF). A sequence cut short is one, however many
// of its bytes are there.
struct Utf8Sequence {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};
Utf8Sequence DecodeUtf8(std::string_view bytes) noexcept;

// A count in decimal digits.
Text ToText(std::uint64_t number);

}  // namespace track
