#pragma once
// The text of a places file, read into Places. The program reads the file;
// this reads its text.
//
// Two forms, told apart by the first character after a UTF-8 byte-order
// mark and white space: '{' is GeoJSON, anything else CSV.
// - CSV (RFC 4180, fields in double quotes where they hold a comma, quote or
//   line break): a header row naming the columns name, lat, lng, radius and
//   optionally speedLimit, in any order and any case (other columns are left
//   alone); then one circle a row, radius in metres, speedLimit in km/h
//   (empty for none). Empty lines are passed over.
// - GeoJSON (RFC 7946): a FeatureCollection whose features are Polygon or
//   MultiPolygon areas, or Point circles with a numeric "radius" property in
//   metres; each with a "name" property and an optional numeric
//   "speedLimit".
// The text must be UTF-8. JSON is read strictly (RFC 8259), nested at most
// kMostJsonDepth deep.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "journey/Places.h"
#include "track/TrackLoader.h"

namespace journey {

inline constexpr std::size_t kMostJsonDepth = 64;

struct PlacesFileError {
    std::string where;   // "line 3" or "features[2]"
    std::string what;
};

// Adds the places of the text to `places`. On the first fault returns it;
// `places` then holds what came before it.
std::optional<PlacesFileError> ReadPlaces(std::string_view text, Places& places);

// The same, reading the text from `source` a piece at a time: a GeoJSON file
// is never held whole, only a window of it (a CSV file is). When a read
// fails, `readFailed` is set and no fault is given.
std::optional<PlacesFileError> ReadPlaces(track::ByteSource& source, Places& places, bool& readFailed);

}  // namespace journey
