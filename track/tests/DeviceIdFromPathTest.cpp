#include <gtest/gtest.h>

#include "TestSupport.h"
#include "track/TrackLoader.h"

namespace track {
namespace {

using test::T;

TEST(DeviceIdFromPath, TakesTheTextBetweenLastBackslashAndLastHyphen) {
    const struct {
        const char* path;
        const char* id;
    } cases[] = {
        {R"(C:\trk\12345-20191201.dat)", "12345"},
        {R"(C:\trk\12345.dat)", ""},                         // no hyphen
        {"12345-20191201.dat", "12345"},                     // no backslash
        {R"(C:\my-data\12345.dat)", ""},                     // hyphen only in a folder name
        {R"(C:\my-data\12345-20191201.dat)", "12345"},
        {R"(C:\trk\12345-2019-12-01.dat)", "12345-2019-12"}, // the last hyphen counts
        {"C:/trk/12345-20191201.dat", "C:/trk/12345"},       // a slash is no separator
        {R"(C:\trk\-20191201.dat)", ""},                     // hyphen right after the backslash
        {R"(C:\trk\12345.d-t)", "12345.d"},                  // hyphen in the extension
        {"", ""},
        {"-", ""},
        {R"(\)", ""},
        {R"(-\)", ""},
        {R"(\a-)", "a"},
        {R"(D:\车辆\粤B12345-20191201.dat)", "粤B12345"},  // non-ASCII passes unchanged
        {R"(C:\trk\12345－2019.dat)", ""},                 // a full-width hyphen is no hyphen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(test::U8(DeviceIdFromPath(T(c.path))), c.id);
    }
}

}  // namespace
}  // namespace track
