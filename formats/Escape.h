#pragma once
// How a text is written inside a cell or a value of each output format.

#include <string>
#include <string_view>

namespace formats {

// One CSV cell (RFC 4180): quoted, with its quotes doubled, when it holds a
// comma, a quote, CR or LF; as it stands otherwise.
void AppendCsvCell(std::string& into, std::string_view utf8);

// One TSV cell: a backslash, tab, LF or CR is written as \\, \t, \n or \r,
// so that a cell never holds the separators and every value reads back.
void AppendTsvCell(std::string& into, std::string_view utf8);

// Text for XML content or an attribute value: &, <, >, " and ' as entities;
// tab, LF and CR as character references; every byte sequence that is not
// UTF-8, and every character that XML 1.0 does not allow, as U+FFFD.
void AppendXmlText(std::string& into, std::string_view utf8);

// Text for a JSON string's content: " and \\ escaped, control characters as
// \n, \t, \r or \u00XX, every byte sequence that is not UTF-8 as U+FFFD.
void AppendJsonText(std::string& into, std::string_view utf8);

}  // namespace formats
