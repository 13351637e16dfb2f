// How texts are written inside each format, case by case.

#include <gtest/gtest.h>

#include <string>

#include "formats/Escape.h"

namespace formats {
namespace {

// Runs four appenders over tables of input and expected bytes, one table for each output format.
// Every case starts from a fresh string, appends one input and compares the whole result, so a
// surplus byte fails as surely as a missing one. The checks are non-fatal: a failed row is
// reported with its input and the rows after it still run.
struct TextCase {
    std::string input;
    std::string expected;
};

// A comma, a quote, CR or LF puts the cell in quotes, and inner quotes are doubled; a space,
// semicolon or tab alone leaves it bare.
TEST(CsvCell, QuotesOnlyWhatRfc4180Asks) {
    const TextCase cases[] = {
        {"12345", "12345"},
        {"", ""},
        {"a b;c\t", "a b;c\t"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\nb", "\"a\nb\""},
        {"a\rb", "\"a\rb\""},
        {"\xE8\xBD\xA6,", "\"\xE8\xBD\xA6,\""},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so that a function that overwrites the string, or puts its opening
        // quote before the text already there, fails.
        std::string out = "x";
        AppendCsvCell(out, c.input);
        EXPECT_EQ(out, "x" + c.expected) << "input: " << c.input;
    }
}

// Nothing is quoted here. The backslash must be doubled too, or a backslash followed by t would
// read back as a tab.
TEST(TsvCell, EscapesSeparatorsAndBackslash) {
    const TextCase cases[] = {
        {"12345", "12345"},
        {"a,b\"c", "a,b\"c"},
        {"a\tb", "a\\tb"},
        {"a\nb\r", "a\\nb\\r"},
        {"a\\tb", "a\\\\tb"},  // a backslash and a t, not a tab
        {"\\", "\\\\"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendTsvCell(out, c.input);
        EXPECT_EQ(out, c.expected) << "input: " << c.input;
    }
}

// The count of replacements matters: C0 80 gives two, yet E0 80 80 and the cut-short E8 BD give
// one each.
TEST(XmlText, EscapesMarkupAndReplacesWhatXmlForbids) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The row with control bytes passes its length, 3, because a plain literal would end at its
    // leading NUL.
    const TextCase cases[] = {
        {"12345", "12345"},
        {"a&b<c>\"d'e", "a&amp;b&lt;c&gt;&quot;d&apos;e"},
        {"\t\n\r", "&#9;&#10;&#13;"},
        {std::string("\x00\x01\x1F", 3), fffd + fffd + fffd},
        {"\x7F", "\x7F"},
        {"\xE8\xBD\xA6\xE8\xBE\x86", "\xE8\xBD\xA6\xE8\xBE\x86"},  // 车辆
        {"\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},                  // U+1F697, four bytes
        {"\xC2\x80", "\xC2\x80"},                                  // U+0080, lowest of two bytes
        {"\xFF", fffd},
        {"\x80x", fffd + "x"},                         // a lone continuation byte
        {"\xC0\x80", fffd + fffd},                     // overlong NUL
        {"\xE0\x80\x80", fffd},                        // overlong in three bytes
        {"\xED\xA0\x80", fffd},                        // a surrogate
        {"\xEF\xBF\xBE", fffd},                        // U+FFFE
        {"\xEF\xBF\xBF", fffd},                        // U+FFFF
        {"\xF4\x90\x80\x80", fffd},                    // above U+10FFFF
        {"\xE8\xBD", fffd},                            // cut short at the end
        {"\xE8\xBD(", fffd + "("},                     // cut short before ASCII
    };
    for (const auto& c : cases) {
        std::string out;
        AppendXmlText(out, c.input);
        EXPECT_EQ(out, c.expected) << "input bytes: " << testing::PrintToString(c.input);
    }
}

TEST(JsonText, EscapesWhatJsonAsksAndReplacesWhatIsNotUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    const TextCase cases[] = {
        {"12345", "12345"},
        {"a\"b\\c/d", "a\\\"b\\\\c/d"},
        {"\t\n\r", "\\t\\n\\r"},
        {std::string("\x00\x01\x1F\x7F", 4), "\\u0000\\u0001\\u001F\\u007F"},
        {"\xE8\xBD\xA6\xE8\xBE\x86", "\xE8\xBD\xA6\xE8\xBE\x86"},
        {"\xF0\x9F\x9A\x97", "\xF0\x9F\x9A\x97"},
        {"\xFF", fffd},
        {"\xED\xA0\x80", fffd},
        {"\xE8\xBD(", fffd + "("},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonText(out, c.input);
        EXPECT_EQ(out, c.expected) << "input bytes: " << testing::PrintToString(c.input);
    }
}

}  // namespace
}  // namespace formats
