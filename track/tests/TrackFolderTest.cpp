// Which files of a folder are taken, and in which order.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "track/TrackFolder.h"

namespace track {
namespace {

using test::PathText;
using test::T;
using test::TempDir;
using test::U8;

TEST(TrackFolder, TrackFileNamesEndInDatInAnyCase) {
    const struct {
        const char* name;
        bool track;
    } cases[] = {
        {"C:\\trk\\12345-1.dat", true}, {"a.DAT", true},  {".dat", true},    {"x.Dat", true},
        {"a.dat.txt", false},           {"a.da", false},  {"dat", false},    {"", false},
        {"a.dat ", false},              {"a_dat", false}, {"C:\\trk.dat\\a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTrackFileName(T(c.name)), c.track) << c.name;
    }
}

// Only the regular *.dat files directly in the folder, in code point order:
// the same on every system, also where UTF-16 would put a character beyond
// the Basic Multilingual Plane (U+1F697) before U+FF21.
TEST(TrackFolder, TakesTrackFilesInCodePointOrder) {
    TempDir dir;
    for (const char* name : {"b-2.dat", "B-1.DAT", "a-9.dat", "readme.txt", "\xEF\xBC\xA1-1.dat",
                             "\xF0\x9F\x9A\x97-1.dat", "\xE8\xBD\xA6-1.dat"}) {
        dir.Write(name, {1});
    }
    std::filesystem::create_directories(dir.path() / "folder.dat");
    std::filesystem::create_directories(dir.path() / "inner");
    dir.Write("inner/deeper.dat", {1});

    std::error_code error;
    std::vector<std::string> names;
    for (const Text& path : TrackFilesInFolder(PathText(dir.path()), error)) {
        names.push_back(U8(path).substr(U8(PathText(dir.path())).size() + 1));
    }
    EXPECT_FALSE(error);
    EXPECT_EQ(names, (std::vector<std::string>{"B-1.DAT", "a-9.dat", "b-2.dat", "\xE8\xBD\xA6-1.dat",
                                               "\xEF\xBC\xA1-1.dat", "\xF0\x9F\x9A\x97-1.dat"}));

    EXPECT_TRUE(TrackFilesInFolder(PathText(dir.path() / "missing"), error).empty());
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace track
