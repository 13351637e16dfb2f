#pragma once
// The one place that decides how text is held.
// On Windows every text is UTF-16 (wchar_t), the form the window system and
// the file calls take. Elsewhere text is UTF-8 in std::string. Either way the
// core never re-encodes: a device id passes through byte for byte.

#include <string>
#include <string_view>

namespace track {

#ifdef _WIN32
using Char = wchar_t;
#define TRACK_TEXT(s) L##s
#else
using Char = char;
#define TRACK_TEXT(s) s
#endif

using Text = std::basic_string<Char>;
using TextView = std::basic_string_view<Char>;

}  // namespace track
