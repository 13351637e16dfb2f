#include "formats/Escape.h"

#include <cstddef>

namespace exporter {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One UTF-8 sequence at the start of `bytes`: its code point and length, or
// a length and no code point when it is not UTF-8 (a lead byte that cannot
// start one, a sequence cut short, overlong, a surrogate, or past U+10FFFF).
struct Decoded {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

Decoded DecodeUtf8(std::string_view bytes) noexcept {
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

}  // namespace

void AppendCsvCell(std::string& into, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        into += utf8;
        return;
    }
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
        const Decoded next = DecodeUtf8(utf8.substr(i));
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
            into.append(utf8.substr(i, next.length));
        } else {
            into += kReplacement;
        }
        i += next.length;
    }
}

void AppendJsonText(std::string& into, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < utf8.size()) {
        const Decoded next = DecodeUtf8(utf8.substr(i));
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

}  // namespace exporter
