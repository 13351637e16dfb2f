/*
 * Appends UTF-8 text to the caller's string, escaped for a CSV cell, a TSV cell, XML or a JSON
 * string. The functions keep no state and only add to the end, so a caller can build a line piece
 * by piece. The CSV and TSV ones work byte by byte, since the characters they look for are ASCII
 * and never occur inside a multi-byte sequence; malformed bytes pass through unchanged. The XML
 * and JSON ones decode each sequence and replace malformed ones.
 */
#include "formats/Escape.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "track/Utf8.h"

namespace formats {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

// The bytes that make a CSV cell quoted.
constexpr std::array<bool, 256> kQuotedBy = [] {
    // Indexed by unsigned byte: where char is signed, 0xC3 would otherwise look up entry -61.
    std::array<bool, 256> quoted{};
    for (const unsigned char c : {',', '"', '\r', '\n'}) {
        quoted[c] = true;
    }
    return quoted;
}();

void AppendCsvCell(std::string& into, std::string_view utf8) {
    // One look-up a byte (find_first_of looks each byte up in the set with
    // a call of its own).
    const bool plain =
        std::none_of(utf8.begin(), utf8.end(), [](char c) { return kQuotedBy[static_cast<unsigned char>(c)]; });
    // An empty cell counts as plain and adds nothing, not even quotes.
    if (plain) {
        into += utf8;
        return;
    }
    // For example, a"b becomes "a""b".
    into += '"';
    for (const char c : utf8) {
        if (c == '"') {
            into += '"';
        }
        into += c;
    }
    into += '"';
}

void AppendTsvCell(std::string& into, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            // Without this, a backslash followed by the letter t in the value would read back as a
            // tab.
            case '\\': into += "\\\\"; break;
            case '\t': into += "\\t"; break;
            case '\n': into += "\\n"; break;
            case '\r': into += "\\r"; break;
            default: into += c; break;
        }
    }
}

void AppendXmlText(std::string& into, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const track::Utf8Sequence next = track::DecodeUtf8(utf8.substr(i));
        if (next.valid && next.code < 0x80) {
            switch (next.code) {
                case '&': into += "&amp;"; break;
                case '<': into += "&lt;"; break;
                case '>': into += "&gt;"; break;
                case '"': into += "&quot;"; break;
                case '\'': into += "&apos;"; break;
                case '\t': into += "&#9;"; break;
                case '\n': into += "&#10;"; break;
                case '\r': into += "&#13;"; break;
                default:
                    if (next.code < 0x20) {
                        into += kReplacement;
                    } else {
                        into += static_cast<char>(next.code);
                    }
                    break;
            }
        } else if (next.valid && next.code != 0xFFFE && next.code != 0xFFFF) {
            // U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, hence their
            // exclusion here.
            into.append(utf8.substr(i, next.length));
        } else {
            into += kReplacement;
        }
        // The length must be at least 1 for malformed input too, or the loop would never end.
        i += next.length;
    }
}

void AppendJsonText(std::string& into, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < utf8.size()) {
        // A run of printable ASCII that needs no escape goes at once.
        std::size_t plain = i;
        // Bytes from 0x80 up end the run whether char is signed (negative) or unsigned (above
        // 0x7F).
        while (plain < utf8.size() && utf8[plain] >= 0x20 && utf8[plain] < 0x7F && utf8[plain] != '"' &&
               utf8[plain] != '\\') {
            ++plain;
        }
        if (plain != i) {
            into.append(utf8.substr(i, plain - i));
            i = plain;
            // Goes back to the loop test, so the decoder is never handed an empty rest.
            continue;
        }
        const track::Utf8Sequence next = track::DecodeUtf8(utf8.substr(i));
        if (!next.valid) {
            into += kReplacement;
        } else if (next.code == '"' || next.code == '\\') {
            into += '\\';
            into += static_cast<char>(next.code);
        } else if (next.code == '\n') {
            into += "\\n";
        } else if (next.code == '\r') {
            into += "\\r";
        } else if (next.code == '\t') {
            into += "\\t";
        } else if (next.code < 0x20 || next.code == 0x7F) {
            into += "\\u00";
            into += kHex[next.code >> 4];
            into += kHex[next.code & 0xF];
        } else {
            into.append(utf8.substr(i, next.length));
        }
        i += next.length;
    }
}

}  // namespace formats
