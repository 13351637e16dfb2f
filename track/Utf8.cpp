/*
 * Converts texts to UTF-8 by appending to the caller's string, and writes counts as decimal text.
 */
#include "track/Utf8.h"

#include <charconv>

#ifdef _WIN32
#include <windows.h>
#endif

namespace track {

#ifdef _WIN32

void AppendUtf8(std::string& into, TextView text) {
    if (text.empty()) {
        return;
    }
    const auto length = static_cast<int>(text.size());
    // The first call only measures. With an explicit length no terminating NUL is counted, so
    // exactly `needed` bytes are added.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return;
    }
    const std::size_t start = into.size();
    into.resize(start + static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, into.data() + start, needed, nullptr, nullptr);
}

#else

void AppendUtf8(std::string& into, TextView text) {
    into.append(text);
}

#endif

std::string ToUtf8(TextView text) {
    std::string bytes;
    AppendUtf8(bytes, text);
    return bytes;
}

Text ToText(std::uint64_t number) {
    // The largest 64-bit count has 20 digits, so to_chars never runs out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return Text(digits, end);
}

}  // namespace track
