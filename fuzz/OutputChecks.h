/*
 * Scans a finished export once from front to back and answers only yes or no. The helpers share
 * one convention: they take a position by reference, move it past what they accept, and a refusal
 * ends the whole check, so no caller goes on from a failed position. Elements are matched with a
 * stack of open names, JSON by recursion of limited depth. NextCodePoint serves the XML and JSON
 * checks as well, for text and strings, while the row check looks only at separators, quotes and
 * line ends and needs IsUtf8 beside it.
 */
#pragma once
// What a reader of an export can check cheaply: the text is UTF-8, rows are
// as wide as their header, XML is well-formed, JSON parses. Strict readers,
// small enough to trust by reading.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzcheck {

// One UTF-8 sequence at `at`: its code point, or -1 when it is none
// (overlong, a surrogate, past U+10FFFF, cut short). `at` moves past it.
inline long NextCodePoint(std::string_view text, std::size_t& at) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. The caller
    // must make sure that `at` is inside the text, as the lead byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return static_cast<long>(lead);
    }
    // Length 0 marks a byte that can't lead: a continuation byte, 0xC0 and 0xC1, which could only
    // start overlong forms, and 0xF5 up, which would pass U+10FFFF.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4                                   ? 4
                                                                                          : 0;
    if (length == 0 || at + length > text.size()) return -1;
    // The shift leaves just the lead's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82
    // AC gives 0x2, then 0x82, then 0x20AC.
    long code = static_cast<long>(lead & (0x7Fu >> length));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return -1;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // The lowest code point that needs each length, indexed by length. It catches overlong forms
    // whose lead looks fine, such as E0 80 80.
    constexpr long kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    at += length;
    return code;
}

inline bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (NextCodePoint(text, at) < 0) return false;
    }
    return true;
}

// CSV (RFC 4180, CRLF, quoted cells) or TSV (LF, no quotes, no CR): every
// row has as many cells as the first, and the text ends with a line end.
inline bool RowsOfOneWidth(std::string_view text, char separator, bool csv) {
    const std::string_view end = csv ? "\r\n" : "\n";
    // Set by the first row and compared with each row after it. A text with no rows at all passes.
    std::size_t width = 0;
    std::size_t cells = 1;
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        if (csv && text[at] == '"') {
            // Goes from quote to quote. A doubled quote is part of the cell and is stepped over as
            // a pair; any other closes the cell. In "a""b" the pair at 2 and 3 is skipped and the
            // quote at 5 closes.
            for (++at;; at += 2) {
                at = text.find('"', at);
                if (at == std::string_view::npos) return false;
                if (at + 1 >= text.size() || text[at + 1] != '"') break;
            }
            ++at;
        } else {
            // Stops at the separator or the first character of the line end. A quote inside an
            // unquoted cell is refused, and so is the other line character: a bare LF in CSV, a CR
            // in TSV.
            while (at < text.size() && text[at] != separator && text[at] != end[0]) {
                if (text[at] == '"' || text[at] == '\r' || text[at] == '\n') return false;
                ++at;
            }
        }
        if (at < text.size() && text[at] == separator) {
            ++cells;
            ++at;
        } else if (text.substr(at).starts_with(end)) {
            // Also refuses a last row without its line end, since the empty rest doesn't start
            // with one.
            if (first) width = cells;
            if (cells != width) return false;
            first = false;
            cells = 1;
            at += end.size();
            if (at == text.size()) return true;
        } else {
            return false;
        }
    }
    // Reached with an empty text, or with one that breaks off right after a separator, which is
    // refused.
    return text.empty();
}

namespace detail {

inline bool IsNameStart(unsigned char c) {
    // Setting bit 0x20 folds capitals onto small letters; the neighbours '@' and '[' become '`'
    // and '{', still outside the range. Bytes from 0x80 up all pass, so names beyond ASCII are not
    // examined further.
    return c >= 0x80 || c == '_' || c == ':' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
inline bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9');
}
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool IsXmlChar(long code) {
    // The -1 of a broken UTF-8 sequence falls outside every range, so CharData needs no test of
    // its own for it.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// A reference after '&' at `at`: a predefined entity or a character's.
inline bool Reference(std::string_view text, std::size_t& at) {
    const std::size_t semicolon = text.find(';', at);
    if (semicolon == std::string_view::npos) return false;
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    at = semicolon + 1;
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return true;
    if (name.size() < 2 || name[0] != '#') return false;
    // Only a small x means hexadecimal; in "&#X41;" the X fails as a digit.
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    long code = 0;
    for (const char c : digits) {
        const int lower = c | 0x20;
        const int value = c >= '0' && c <= '9' ? c - '0' : hex && lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
        if (value < 0) return false;
        code = code * (hex ? 16 : 10) + value;
    }
    // A reference can't bring in a character that is barred from the text itself: "&#x1F;" is 31
    // and refused.
    return IsXmlChar(code);
}

// Character data up to the next '<', or an attribute value up to `stop`.
inline bool CharData(std::string_view text, std::size_t& at, char stop) {
    while (at < text.size() && text[at] != stop && text[at] != '<') {
        if (text[at] == '&') {
            if (!Reference(text, at)) return false;
            continue;
        }
        // "]]>" is barred from character data but allowed in an attribute value.
        if (stop == '<' && text.substr(at).starts_with("]]>")) return false;
        const long code = NextCodePoint(text, at);
        if (!IsXmlChar(code)) return false;
    }
    return true;
}

// An empty result means no name starts here, and `at` has not moved. The view points into the
// text.
inline std::string_view Name(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    if (at >= text.size() || !IsNameStart(static_cast<unsigned char>(text[at]))) return {};
    while (at < text.size() && IsNameChar(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(start, at - start);
}

}  // namespace detail

// Well-formed XML 1.0, as the writers write it: an optional declaration,
// elements with attributes, character data, references, comments.
inline bool IsWellFormedXml(std::string_view text) {
    using namespace detail;
    std::size_t at = 0;
    // The declaration is skipped, not examined, and is taken only at the very front, so a byte
    // order mark has to be removed before the call.
    if (text.starts_with("<?xml ")) {
        at = text.find("?>");
        if (at == std::string_view::npos) return false;
        at += 2;
    }
    // Elements still waiting for their end tag, innermost last.
    std::vector<std::string_view> open;
    bool root = false;
    while (at < text.size()) {
        if (text[at] != '<') {
            const std::size_t start = at;
            if (!CharData(text, at, '<')) return false;
            // Outside the root element only literal white space may stand; even "&#32;" is refused
            // there.
            if (open.empty()) {
                for (std::size_t i = start; i < at; ++i) {
                    if (!IsSpace(text[i])) return false;
                }
            }
            continue;
        }
        if (text.substr(at).starts_with("<!--")) {
            // A comment may not hold "--", so the first one found must already belong to the
            // closing "-->".
            const std::size_t end = text.find("--", at + 4);
            if (end == std::string_view::npos || text.substr(end, 3) != "-->") return false;
            at = end + 3;
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '/') {
            at += 2;
            const std::string_view name = Name(text, at);
            while (at < text.size() && IsSpace(text[at])) ++at;
            // The test for an empty stack comes first because back() needs an element.
            if (open.empty() || name != open.back() || at >= text.size() || text[at] != '>') return false;
            open.pop_back();
            ++at;
            continue;
        }
        ++at;
        const std::string_view name = Name(text, at);
        // '!' and '?' start no name, so CDATA sections, a DOCTYPE and processing instructions end
        // here. With nothing open, a second root is refused too.
        if (name.empty() || (open.empty() && root)) return false;
        root = true;
        std::vector<std::string_view> attributes;
        for (;;) {
            const std::size_t before = at;
            while (at < text.size() && IsSpace(text[at])) ++at;
            if (at >= text.size()) return false;
            // Only this form waits for an end tag; "/>" leaves the stack as it was.
            if (text[at] == '>') {
                open.push_back(name);
                ++at;
                break;
            }
            if (text.substr(at).starts_with("/>")) {
                at += 2;
                break;
            }
            if (at == before) return false;  // attributes are set apart by space
            const std::string_view attribute = Name(text, at);
            if (attribute.empty()) return false;
            for (const std::string_view seen : attributes) {
                if (seen == attribute) return false;
            }
            attributes.push_back(attribute);
            while (at < text.size() && IsSpace(text[at])) ++at;
            if (at >= text.size() || text[at] != '=') return false;
            ++at;
            while (at < text.size() && IsSpace(text[at])) ++at;
            if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
            const char quote = text[at++];
            // A raw '<' in the value stops CharData early, and the comparison with the quote then
            // refuses it.
            if (!CharData(text, at, quote) || at >= text.size() || text[at] != quote) return false;
            ++at;
        }
    }
    // Fails for an empty text, which never had a root, and for elements left open.
    return root && open.empty();
}

namespace detail {

inline void SkipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
}

inline bool Digits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
}

// The caller has already seen the opening quote at `at`.
inline bool JsonString(std::string_view text, std::size_t& at) {
    ++at;  // the opening quote
    while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\') {
            if (++at >= text.size()) return false;
            const char escaped = text[at++];
            if (escaped == 'u') {
                for (int i = 0; i < 4; ++i, ++at) {
                    if (at >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[at]))) return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                return false;
            }
        } else if (static_cast<unsigned char>(text[at]) < 0x20 || NextCodePoint(text, at) < 0) {
            return false;
        }
    }
    if (at >= text.size()) return false;
    ++at;
    return true;
}

inline bool JsonValue(std::string_view text, std::size_t& at, int depth) {
    SkipSpace(text, at);
    // The limit bounds the recursion and so the stack. The outermost value has depth 0: 257 arrays
    // inside one another pass, a 258th does not.
    if (at >= text.size() || depth > 256) return false;
    const char c = text[at];
    if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        ++at;
        SkipSpace(text, at);
        // An empty container is settled here because the loop below insists on a value or key
        // after each comma, which is what refuses "[1,]".
        if (at < text.size() && text[at] == close) {
            ++at;
            return true;
        }
        for (;;) {
            if (c == '{') {
                SkipSpace(text, at);
                if (at >= text.size() || text[at] != '"' || !JsonString(text, at)) return false;
                SkipSpace(text, at);
                if (at >= text.size() || text[at++] != ':') return false;
            }
            if (!JsonValue(text, at, depth + 1)) return false;
            SkipSpace(text, at);
            if (at >= text.size()) return false;
            if (text[at] == close) {
                ++at;
                return true;
            }
            if (text[at++] != ',') return false;
        }
    }
    if (c == '"') return JsonString(text, at);
    // What follows the word is left to the caller: in "truex" the x is neither a comma, a closing
    // bracket nor the end.
    for (const std::string_view word : {"true", "false", "null"}) {
        if (text.substr(at).starts_with(word)) {
            at += word.size();
            return true;
        }
    }
    if (text[at] == '-') ++at;
    // A leading zero stands alone. "01" ends after the 0, and the 1 left over makes the caller
    // refuse it.
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!Digits(text, at)) {
        return false;
    }
    // The point is stepped over before digits are looked for, so "1." is refused.
    if (at < text.size() && text[at] == '.' && !Digits(text, ++at)) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!Digits(text, at)) return false;
    }
    return true;
}

}  // namespace detail

// One JSON value (RFC 8259) and nothing after it but white space.
inline bool IsJson(std::string_view text) {
    std::size_t at = 0;
    if (!detail::JsonValue(text, at, 0)) return false;
    detail::SkipSpace(text, at);
    // Anything left after the value, such as a second one, fails here.
    return at == text.size();
}

}  // namespace fuzzcheck
