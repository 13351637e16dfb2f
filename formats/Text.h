#pragma once
// The texts that the writers and the run put together: UTF-8, counts, the
// system's words for an error, and parts joined.

#include <initializer_list>

#include "track/Text.h"
#include "track/Utf8.h"

namespace formats {

using track::AppendUtf8;
using track::ToText;
using track::ToUtf8;

// The system's description of an error number (errno on POSIX, the
// GetLastError code on Windows).
track::Text SystemErrorText(unsigned long code);

// The parts one after the other.
track::Text Joined(std::initializer_list<track::TextView> parts);

}  // namespace formats
