// Places files: the two forms read, and each fault named with its line or
// feature.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "journey/PlacesFile.h"

namespace journey {
namespace {

// The bytes of a text, at most `piece` a read (a file read as it arrives);
// with `failAt`, the reads fail from there on.
class PieceSource final : public track::ByteSource {
public:
    // The source keeps only a view of the text, so the string given must outlive it. With `failAt`
    // left at npos no position is beyond it, and no read fails.
    PieceSource(std::string_view text, std::size_t piece, std::size_t failAt = std::string_view::npos)
        : text_(text), piece_(piece), failAt_(failAt) {}
    // The size told is the whole text's even when the reads are to fail, so the source still
    // promises the bytes it will not give.
    std::optional<std::uint64_t> Size() override { return text_.size(); }
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        // The least of what is asked for, the piece, and what is left. `at_` never passes the end,
        // so the subtraction cannot wrap; at the end it gives 0, and the read returns 0.
        const std::size_t n = std::min({std::size_t{count}, piece_, text_.size() - at_});
        // A read that would cross `failAt` gives nothing at all, not the part before it: with
        // pieces of 4093 and `failAt` 100, a first read asking for at least a piece already fails.
        // `at_` stays where it is, so asking again for as much fails again. The 0 returned is the
        // same as at the end of the text; what differs is that fewer bytes than Size() have come.
        if (at_ + n > failAt_) {
            return 0;
        }
        std::copy_n(text_.data() + at_, n, reinterpret_cast<char*>(into));
        at_ += n;
        return static_cast<std::uint32_t>(n);
    }

private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t failAt_;
    std::size_t at_ = 0;
};

// The text read a few bytes at a time gives what it gives whole.
void ExpectSameInPieces(const std::string& text, std::initializer_list<std::size_t> pieces = {1, 2, 3, 7, 4093}) {
    Places whole;
    // The reading of the whole text in memory is the measure. Whether its result is right is for
    // the calling test to check; here the two ways of reading need only agree.
    const auto expected = ReadPlaces(text, whole);
    for (const std::size_t piece : pieces) {
        SCOPED_TRACE(piece);
        PieceSource source(text, piece);
        Places places;
        // Begins as the opposite of what is expected, so the check below passes only if the reader
        // itself sets it to false.
        bool readFailed = true;
        const auto fault = ReadPlaces(source, places, readFailed);
        EXPECT_FALSE(readFailed);
        // An ASSERT, because the comparison below reads `expected` wherever there is a fault, and
        // both must hold one by then.
        ASSERT_EQ(fault.has_value(), expected.has_value());
        if (fault) {
            EXPECT_EQ(fault->where, expected->where);
            EXPECT_EQ(fault->what, expected->what);
        }
        // Compared after a fault too, so what a failed reading leaves in its places must not
        // depend on the size of the pieces either. The sizes must match before the loop indexes
        // `whole`.
        ASSERT_EQ(places.size(), whole.size());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].name, whole[i].name);
            EXPECT_EQ(places[i].lat, whole[i].lat);
            EXPECT_EQ(places[i].radiusMetres, whole[i].radiusMetres);
        }
    }
}

TEST(PlacesFile, Csv) {
    Places places;
    // One text joins the forms allowed: a byte order mark, column names in any mix of case, a
    // column that is not known, CRLF and bare LF, an empty row, and commas, doubled quotes and a
    // line break inside quotes.
    const auto fault = ReadPlaces(
        "\xEF\xBB\xBFName,lat,LNG,radius,speedLimit,notes\r\n"
        "\"仓库, 南门\",22.543123,114.057865,150,20,\"a \"\"quoted\"\" note\"\r\n"
        "\r\n"
        "\"two\nlines\",-33.5,151.25,80.5,,\n"
        "customer,0.5,-0.25,1e3, 45.5 ,x\n",
        places);
    // The message is built only when the check fails, so `fault` is not read through when it is
    // empty. The same holds for the other checks that print it.
    ASSERT_FALSE(fault) << fault->where << ": " << fault->what;
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].name, "仓库, 南门");
    EXPECT_DOUBLE_EQ(places[0].lat, 22.543123);
    EXPECT_DOUBLE_EQ(places[0].lng, 114.057865);
    EXPECT_EQ(places[0].radiusMetres, 150);
    // Limits are held in tenths of a km/h: 20 becomes 200, and the 45.5 of the last row becomes
    // 455, the spaces around it passed over.
    EXPECT_EQ(places[0].speedLimit, 200u);
    EXPECT_EQ(places[1].name, "two\nlines");
    // An empty field is no limit, not a limit of 0, which would be a fault.
    EXPECT_FALSE(places[1].speedLimit);
    EXPECT_EQ(places[2].radiusMetres, 1000);
    EXPECT_EQ(places[2].speedLimit, 455u);
}

TEST(PlacesFile, GeoJson) {
    Places places;
    // The rings differ in form: those of the first polygon end by repeating their first point,
    // while the last ring of the MultiPolygon is left open with three points. A limit of null is
    // read as none, and the third coordinate of the Point is passed over.
    const auto fault = ReadPlaces(R"( {"type":"FeatureCollection","features":[
        {"type":"Feature","properties":{"name":"yard \u4ed3","speedLimit":20},
         "geometry":{"type":"Polygon","coordinates":[[[0,0],[2,0],[2,2],[0,2],[0,0]],[[0.5,0.5],[1.5,0.5],[1.5,1.5],[0.5,1.5],[0.5,0.5]]]}},
        {"type":"Feature","properties":{"name":"two","speedLimit":null},
         "geometry":{"type":"MultiPolygon","coordinates":[[[[10,10],[11,10],[11,11],[10,10]]],[[[20,20],[21,20],[21,21]]]]}},
        {"type":"Feature","properties":{"name":"gate","radius":75.5},
         "geometry":{"type":"Point","coordinates":[114.05,22.54,12.0]}}]})",
                                  places);
    ASSERT_FALSE(fault) << fault->where << ": " << fault->what;
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].name, "yard \xE4\xBB\x93");
    EXPECT_EQ(places[0].speedLimit, 200u);
    EXPECT_NEAR(places[0].lat, 1, 1e-12);   // the hole is in the middle
    EXPECT_NEAR(places[0].lng, 1, 1e-12);
    // Holds takes millionths of a degree, latitude first: 0.25, 0.25 lies between the outer ring's
    // edge at 0 and the hole's at 0.5.
    EXPECT_TRUE(places.Holds(0, 250'000, 250'000));
    EXPECT_FALSE(places.Holds(0, 1'000'000, 1'000'000));   // in the hole
    EXPECT_EQ(places[1].polygons.size(), 2u);
    // Latitude 20.1, longitude 20.9 is inside the second triangle, whose longitude offset from 20
    // is at least its latitude offset. With the two swapped it would be outside, so this also
    // fixes the order of the coordinates.
    EXPECT_TRUE(places.Holds(1, 20'100'000, 20'900'000));
    EXPECT_TRUE(places[2].IsCircle());
    EXPECT_EQ(places[2].radiusMetres, 75.5);
    // GeoJSON writes longitude first, so the latitude is the second number of [114.05,22.54,12.0].
    EXPECT_DOUBLE_EQ(places[2].lat, 22.54);
}

// The first of a name counts, as a JSON reader that keeps the first
// member of a name reads it; other members are passed over.
TEST(PlacesFile, GeoJsonMembersOfTheCollection) {
    Places places;
    // The later `features` holds a feature with neither name nor geometry, and the later `type` is
    // not a collection's: reading either in place of the first would give a fault.
    const auto fault = ReadPlaces(R"({"features":[
        {"type":"Feature","properties":{"name":"a","radius":5},"geometry":{"type":"Point","coordinates":[1,2]}}],
        "bbox":[0,0,[1,{"a":[]}]],"type":"FeatureCollection","type":"Feature",
        "features":[{"type":"Feature","properties":{},"geometry":null}]})",
                                  places);
    ASSERT_FALSE(fault) << fault->where << ": " << fault->what;
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].name, "a");
}

TEST(PlacesFile, Faults) {
    const std::string header = "name,lat,lng,radius,speedLimit\n";
    // Left open inside the array, so a case adds its features and then closes both with `]}`.
    const std::string collection = R"({"type":"FeatureCollection","features":[)";
    // Ends in a comma so that another feature can follow; two of them before a faulty one make
    // that one features[2], counted from 0.
    const std::string good = R"({"type":"Feature","properties":{"name":"a","radius":5},"geometry":{"type":"Point","coordinates":[1,2]}},)";
    struct Case {
        std::string text;
        std::string where;
        std::string what;
    };
    const Case cases[] = {
        {"", "line 1", "no header row (name,lat,lng,radius[,speedLimit]) and no places"},
        {"name,lat,lng\n", "line 1", "the header row has no radius column (name,lat,lng,radius[,speedLimit])"},
        {header + "a,1,2,3\n,1,2,3\n", "line 3", "no name"},
        {header + "a,91,2,3\n", "line 2", "latitude outside -90 to 90"},
        {header + "a,1,181,3\n", "line 2", "longitude outside -180 to 180"},
        {header + "a,1,2,0\n", "line 2", "radius not above 0"},
        {header + "a,1,2,-5\n", "line 2", "radius not above 0"},
        {header + "a,1,2,three\n", "line 2", "radius is not a number: 'three'"},
        {header + "a,nan,2,3\n", "line 2", "lat is not a number: 'nan'"},
        {header + "a,1,2,3,0\n", "line 2", "speedLimit is not a speed above 0 and at most 10000 km/h: '0'"},
        {header + "\"a,1,2,3\n", "line 2", "a quoted field without its closing quote"},
        {header + "a,1,2,3\n\xC3(,1,2,3\n", "line 3", "not UTF-8 text"},
        {"{\"type\":\"FeatureCollection\",\n\"features\":[}", "line 2", "not valid JSON: an unexpected character"},
        {"{\"type\":\"FeatureCollection\",\"features\":[]} x", "line 1", "not valid JSON: text after the JSON value"},
        {"{\"type\":", "line 1", "not valid JSON: the text ends where a value should be"},
        {std::string("{") + std::string(70, '[') + std::string(70, ']') + "}", "line 1", "not valid JSON: an object's member without a quoted name"},
        {"{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}", "line 1", "not valid JSON: nested too deep"},
        {"{\"type\":\"Feature\"}", "line 1", "not a GeoJSON FeatureCollection"},
        {collection + good + R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         "features[1]", "no name (a \"name\" property holding text)"},
        {collection + R"({"type":"Feature","properties":{"name":"p"},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         "features[0]", "a Point without a numeric \"radius\" property (metres)"},
        {collection + R"({"type":"Feature","properties":{"name":"p","radius":0},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         "features[0]", "radius not above 0"},
        {collection + R"({"type":"Feature","properties":{"name":"p","radius":5},"geometry":{"type":"Point","coordinates":[1,95]}}]})",
         "features[0]", "latitude outside -90 to 90"},
        {collection + good + good + R"({"type":"Feature","properties":{"name":"p"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,1],[0,0],[1,1]]]}}]})",
         "features[2]", "a polygon ring of fewer than 3 distinct points"},
        {collection + R"({"type":"Feature","properties":{"name":"p"},"geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})",
         "features[0]", "a LineString geometry (Polygon, MultiPolygon or Point with a radius)"},
        {collection + R"({"type":"Feature","properties":{"name":"p","speedLimit":"20"},"geometry":{"type":"Point","coordinates":[1,2]}}]})",
         "features[0]", "speedLimit is not a speed above 0 and at most 10000 km/h"},
        // Features are made places as they are read; a fault of the JSON
        // further on is told before a feature's, and the collection's type
        // may come after its features.
        {collection + R"({"type":"Feature","properties":{},"geometry":null}]} x)", "line 1",
         "not valid JSON: text after the JSON value"},
        {collection + R"({"type":"Feature","properties":{},"geometry":null},)" + "\n[}", "line 2",
         "not valid JSON: an unexpected character"},
        {R"({"features":[{"type":"Feature","properties":{},"geometry":null}],"type":"FeatureCollection"})",
         "features[0]", "no name (a \"name\" property holding text)"},
        {R"({"features":[{"type":"Feature","properties":{},"geometry":null}],"type":"Feature"})", "line 1",
         "not a GeoJSON FeatureCollection"},
        {R"({"type":"FeatureCollection","features":{"0":{}}})", "line 1", "not a GeoJSON FeatureCollection"},
        {R"({"type":"x","type":"FeatureCollection","features":[]})", "line 1", "not a GeoJSON FeatureCollection"},
        // Bytes that are not UTF-8 are told before any other fault, wherever
        // they are; a character is whole however the file's reads cut it.
        {collection + good + "\n[}\n" + good + "\n\"\xE4\xBB\"", "line 4", "not UTF-8 text"},
        {collection + "\n" + R"({"type":"Feature","properties":{"name":"仓库)" + "\xF0\x9F\x9A\x9A" +
             R"("},"geometry":null}]})",
         "features[0]", "no geometry (Polygon, MultiPolygon or Point with a radius)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        Places places;
        const auto fault = ReadPlaces(c.text, places);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->where, c.where);
        EXPECT_EQ(fault->what, c.what);
        // Pieces of one byte cut the multi-byte characters, the quotes and the line breaks of
        // these texts at each possible point.
        ExpectSameInPieces(c.text);
    }
}

// A GeoJSON file read a piece at a time, of far more than one piece: its
// places, and a fault's line, as when it is read whole; a read that fails
// is told as such, never as a fault of the text or a shorter file.
TEST(PlacesFile, GeoJsonInPieces) {
    std::string text = "\xEF\xBB\xBF{\"type\":\"FeatureCollection\",\"features\":[\n";
    for (int i = 0; i < 6000; ++i) {
        text.append(R"({"type":"Feature","properties":{"name":"地点)").append(std::to_string(i));
        // The radius runs from 50 to 349 and starts over, so a neighbour read in a feature's place
        // shows in the comparison.
        text.append(R"(","radius":)").append(std::to_string(50 + i % 300));
        text.append(R"(},"geometry":{"type":"Point","coordinates":[114.)").append(std::to_string(i));
        text.append(R"(,22.5]}},)").append("\n");
    }
    const std::string last = R"({"type":"Feature","properties":{"name":"end","radius":5},"geometry":{"type":"Point","coordinates":[1,2]}}]})";
    // Guards the test itself: at 524,288 bytes or less the text might no longer take the reader
    // several pieces.
    ASSERT_GT(text.size(), std::size_t{512} << 10) << "several pieces of the reader's";
    const std::string whole = text + last;
    // These sizes are no multiple of a feature's length, so the cuts fall at shifting points. The
    // three texts are a good one, one with a fault after its end, and one with bad bytes on its
    // last line.
    ExpectSameInPieces(whole, {1, 4093, 100003});
    ExpectSameInPieces(text + last + " x", {1, 4093, 100003});
    ExpectSameInPieces(text + "\xC3(" + last, {1, 4093, 100003});
    {
        Places places;
        PieceSource source(whole, 1 << 16);
        bool readFailed = false;
        const auto fault = ReadPlaces(source, places, readFailed);
        EXPECT_FALSE(fault) << fault->where << ": " << fault->what;
        EXPECT_FALSE(readFailed);
        EXPECT_EQ(places.size(), 6001u);
    }
    Places places;
    EXPECT_EQ(ReadPlaces(whole + " x", places)->where, "line 6002");
    // Failing in the first read, half way, and 10 bytes into the last feature, when the 6000
    // before it have nearly all been handed over.
    for (const std::size_t failAt : {std::size_t{100}, text.size() / 2, text.size() + 10}) {
        Places some;
        PieceSource source(whole, 4093, failAt);
        bool readFailed = false;
        // No fault is returned although the text so far is cut off in mid-JSON. A caller must
        // therefore look at `readFailed` as well: an empty fault alone does not mean the file was
        // read.
        EXPECT_FALSE(ReadPlaces(source, some, readFailed));
        EXPECT_TRUE(readFailed) << failAt;
    }
}

TEST(PlacesFile, AtMostAHundredThousand) {
    std::string text = "name,lat,lng,radius\n";
    for (int i = 0; i < 100'001; ++i) {
        // The remainder keeps latitudes from 0.5 to 79.5, within range, and the rows share one
        // name, so the count is the only thing left to refuse.
        text += "p," + std::to_string(i % 80) + ".5,10,100\n";
    }
    Places places;
    const auto fault = ReadPlaces(text, places);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->where, "line 100002");
    EXPECT_EQ(fault->what, "more than 100000 places");
}

}  // namespace
}  // namespace journey
