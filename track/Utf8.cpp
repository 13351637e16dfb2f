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
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII as they are, the rest a sequence at a time.
        std::size_t ascii = i;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
        into.append(text.substr(i, ascii - i));
        if (ascii == text.size()) break;
        const Utf8Sequence next = DecodeUtf8(text.substr(ascii));
        if (next.valid) {
            into.append(text.substr(ascii, next.length));
        } else {
            into += kReplacement;
        }
        i = ascii + next.length;
    }
}

#endif

Utf8Sequence DecodeUtf8(std::string_view bytes) noexcept {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        lowest = 0x10000;
    } else {
        return {};
    }
    std::size_t taken = 1;
    while (taken < length && taken < bytes.size() && (static_cast<unsigned char>(bytes[taken]) & 0xC0) == 0x80) {
        code = code << 6 | (static_cast<unsigned char>(bytes[taken]) & 0x3Fu);
        ++taken;
    }
    const bool valid =
        taken == length && code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return {code, taken, valid};
}

std::string ToUtf8(TextView text) {
    std::string bytes;
    AppendUtf8(bytes, text);
    return bytes;
}

Text ToText(std::uint64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return Text(digits, end);
}

}  // namespace track
