#pragma once
// Rows of the table as text that spreadsheets and editors take from the
// clipboard: the headings on the first line, then one line per row, the
// cells separated by tabs and every line ended by CR LF. Cells are taken as
// they are: none of the table's texts can hold a tab or a line break (a
// device id comes from a file name, which cannot).

#include <cstddef>
#include <span>
#include <string>

// `appendCell(row, column, text)` appends the text of one cell to `text`.
template <typename AppendCell>
std::wstring TableText(std::span<const wchar_t* const> headings, std::span<const int> rows, AppendCell&& appendCell) {
    std::wstring text;
    const auto endCell = [&text](std::size_t column, std::size_t columns) {
        if (column + 1 < columns) {
            text.push_back(L'\t');
        } else {
            text.append(L"\r\n");
        }
    };
    for (std::size_t column = 0; column < headings.size(); ++column) {
        text.append(headings[column]);
        endCell(column, headings.size());
    }
    for (const int row : rows) {
        for (std::size_t column = 0; column < headings.size(); ++column) {
            appendCell(row, static_cast<int>(column), text);
            endCell(column, headings.size());
        }
    }
    return text;
}
