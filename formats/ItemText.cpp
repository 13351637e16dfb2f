/*
 * Turns an item's cells into text, either as the properties object of a GeoJSON feature or as a
 * delimited line, and writes the start of a table. The properties are appended to a string the
 * caller goes on building, while lines are built whole and then put into the output buffer.
 */
#include "formats/ItemText.h"

#include "formats/Escape.h"

namespace formats {

// Goes by the columns and takes the cell at the same index, so `cells` must hold at least as many
// entries as `columns`. Names are appended unescaped and so must need no JSON escaping.
void AppendProperties(std::string& into, std::span<const journey::Column> columns, const journey::Cells& cells,
                      const track::TrackRecord& start, const track::TrackRecord& end, const UtcOffset& offset) {
    into += "\"properties\":{";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i != 0) {
            into += ',';
        }
        into += '"';
        into += columns[i].name;
        into += "\":";
        switch (columns[i].kind) {
            case journey::ColumnKind::kText:
                into += '"';
                AppendJsonText(into, cells[i]);
                into += '"';
                break;
            case journey::ColumnKind::kNumber:
                // An empty cell becomes null, because JSON allows no missing value after the
                // colon.
                into += cells[i].empty() ? std::string_view("null") : std::string_view(cells[i]);
                break;
            case journey::ColumnKind::kTime: {
                char text[kLongestXmlTime];
                // The cell's own text is not used for a time: it is made again from a record, the
                // last one for columns named end or leave and the first one for any other.
                const char* const endOfText = PutXmlTime(text, columns[i].name == "end" || columns[i].name == "leave" ? end : start, offset);
                if (endOfText == nullptr) {
                    into += "null";
                } else {
                    into += '"';
                    into.append(text, static_cast<std::size_t>(endOfText - text));
                    into += '"';
                }
                break;
            }
        }
    }
    into += '}';
}

void PutDelimitedLine(OutputBuffer& out, const journey::Cells& cells, bool tsv) {
    std::string line;
    line.reserve(256);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i != 0) {
            line += tsv ? '\t' : ',';
        }
        if (tsv) {
            AppendTsvCell(line, cells[i]);
        } else {
            AppendCsvCell(line, cells[i]);
        }
    }
    line += tsv ? "\n" : "\r\n";
    out.Put(line);
}

void PutTableStart(OutputBuffer& out, std::span<const std::string_view> names, bool tsv, bool header, bool bom) {
    if (bom) {
        out.Put(kUtf8Bom);
    }
    // The byte-order mark is already out by now, so a table without a header still starts with it.
    if (!header) {
        return;
    }
    std::string line;
    for (const std::string_view name : names) {
        if (!line.empty()) {
            line += tsv ? '\t' : ',';
        }
        line += name;
    }
    line += tsv ? "\n" : "\r\n";
    out.Put(line);
}

}  // namespace formats
