// Which input an output would write over: the same file however it is named.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "track/FileIdentity.h"

namespace track {
namespace {

using test::PathText;
using test::T;
using test::TempDir;
using test::U8;

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kCaseBlind = true;
#else
constexpr bool kCaseBlind = false;
#endif

// A folder with a track file, a copy of it, a hard link to it, a folder of
// track files and a file beside them that is no track file.
class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("12345-20191225.dat", std::vector<std::uint8_t>(72, 1));
        dir_.Write("copy-20191225.dat", std::vector<std::uint8_t>(72, 1));
        fs::create_hard_link(dir_.path() / "12345-20191225.dat", dir_.path() / "hard-20191225.dat");
        fs::create_directories(dir_.path() / "sub");
        fs::create_directories(dir_.path() / "f");
        dir_.Write("f/a-1.dat", std::vector<std::uint8_t>(72, 2));
        dir_.Write("f/b-1.dat", std::vector<std::uint8_t>(72, 3));
        dir_.Write("f/notes.txt", {4});
    }

    // A name below the test's folder, with the system's own separators.
    Text In(const std::string& relative) const {
        return PathText((dir_.path() / fs::path(T(relative.c_str()))).make_preferred());
    }

    TempDir dir_;
};

TEST_F(FileIdentityTest, FindsTheInputThatIsTheSameFileAsTheOutput) {
    const struct {
        const char* what;
        std::string output;
        std::vector<std::string> inputs;
        std::optional<std::string> overwritten;  // as named in the inputs
    } cases[] = {
        {"the same name", "12345-20191225.dat", {"12345-20191225.dat"}, "12345-20191225.dat"},
        {"through . and ..", "sub/.././12345-20191225.dat", {"12345-20191225.dat"}, "12345-20191225.dat"},
        {"the input through ..", "12345-20191225.dat", {"sub/../12345-20191225.dat"}, "sub/../12345-20191225.dat"},
        {"a hard link", "hard-20191225.dat", {"12345-20191225.dat"}, "12345-20191225.dat"},
        {"another case of the letters", "12345-20191225.DAT", {"12345-20191225.dat"},
         kCaseBlind ? std::optional<std::string>("12345-20191225.dat") : std::nullopt},
        {"the second of two inputs", "12345-20191225.dat", {"copy-20191225.dat", "12345-20191225.dat"},
         "12345-20191225.dat"},
        {"a file a folder gives", "f/b-1.dat", {"copy-20191225.dat", "f"}, "f/b-1.dat"},
        {"a copy, the same bytes", "copy-20191225.dat", {"12345-20191225.dat"}, std::nullopt},
        {"an output that does not exist yet", "new.csv", {"12345-20191225.dat", "f"}, std::nullopt},
        {"a file in the folder that it does not give", "f/notes.txt", {"f"}, std::nullopt},
        {"the folder itself", "f", {"f"}, std::nullopt},
        {"an input that does not exist", "copy-20191225.dat", {"missing.dat"}, std::nullopt},
        {"no inputs", "12345-20191225.dat", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<Text> inputs;
        for (const std::string& input : c.inputs) inputs.push_back(In(input));
        const std::optional<Text> found = InputOverwrittenBy(In(c.output), inputs);
        ASSERT_EQ(found.has_value(), c.overwritten.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(*found, In(*c.overwritten)) << c.what << ": " << U8(*found);
        }
    }
}

#ifndef _WIN32
TEST_F(FileIdentityTest, FollowsSymbolicLinksEitherWay) {
    fs::create_symlink(dir_.path() / "12345-20191225.dat", dir_.path() / "link.dat");
    fs::create_directory_symlink(dir_.path() / "f", dir_.path() / "g");
    const Text track = In("12345-20191225.dat");
    EXPECT_EQ(InputOverwrittenBy(In("link.dat"), std::vector<Text>{track}), track);
    EXPECT_EQ(InputOverwrittenBy(track, std::vector<Text>{In("link.dat")}), In("link.dat"));
    EXPECT_EQ(InputOverwrittenBy(In("f/a-1.dat"), std::vector<Text>{In("g")}), In("g/a-1.dat"));
    // A link that leads nowhere is an output that does not exist yet.
    fs::create_symlink(dir_.path() / "nowhere.dat", dir_.path() / "dangling.dat");
    EXPECT_EQ(InputOverwrittenBy(In("dangling.dat"), std::vector<Text>{track}), std::nullopt);
}
#endif

TEST_F(FileIdentityTest, IdentityIsTheFileNotItsName) {
    const auto track = IdentifyFile(In("12345-20191225.dat"));
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(IdentifyFile(In("hard-20191225.dat")), track);
    EXPECT_NE(IdentifyFile(In("copy-20191225.dat")), track);
    EXPECT_EQ(IdentifyFile(In("missing.dat")), std::nullopt);
    EXPECT_EQ(IdentifyFile(Text()), std::nullopt);
    // A NUL ends the name for the system's calls: such a name is no file.
    Text withNul = In("12345-20191225.dat");
    withNul += Char(0);
    withNul += TRACK_TEXT("x");
    EXPECT_EQ(IdentifyFile(withNul), std::nullopt);
}

}  // namespace
}  // namespace track
