// The report page as built into the program: the head and tail that the HTML
// writer puts around its data, and the licence texts for the release readme.

#include "report/ReportAssets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using report::kLicences;
using report::kPageHead;
using report::kPageTail;

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ReportAssets, HeadAndTailMakeOnePageAroundTheData) {
  EXPECT_TRUE(kPageHead.starts_with("<!doctype html>\n"));
  EXPECT_TRUE(kPageTail.ends_with("</html>\n"));
  // The data goes straight after the head: nothing of it, or of the page's
  // own scripts, comes before.
  EXPECT_EQ(kPageHead.find("<script"), std::string_view::npos);
  EXPECT_EQ(kPageHead.find("gorvane-data"), std::string_view::npos);
  EXPECT_TRUE(kPageHead.ends_with("\n"));
  // Every place marker of the skeleton was filled in.
  const std::string page = std::string(kPageHead) + std::string(kPageTail);
  EXPECT_EQ(page.find("<!-- gorvane:"), std::string::npos);
  EXPECT_EQ(Count(page, "<html"), 1u);
  EXPECT_EQ(Count(page, "</body>"), 1u);
}

TEST(ReportAssets, LibrariesAreInlinedNotFetched) {
  const std::string page = std::string(kPageHead) + std::string(kPageTail);
  // Leaflet, uPlot and the page's script, each inline; the styles likewise.
  EXPECT_EQ(Count(kPageTail, "<script>"), 3u);
  EXPECT_EQ(Count(kPageTail, "</script>"), 3u);
  EXPECT_NE(kPageTail.find("leaflet"), std::string_view::npos);
  EXPECT_NE(kPageTail.find("uPlot"), std::string_view::npos);
  EXPECT_EQ(Count(kPageHead, "<style>"), 3u);
  EXPECT_EQ(page.find("<script src"), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_EQ(page.find("\r"), std::string::npos);
}

TEST(ReportAssets, LicencesOfBothLibraries) {
  EXPECT_NE(kLicences.find("Leaflet 1.9."), std::string_view::npos);
  EXPECT_NE(kLicences.find("Volodymyr Agafonkin"), std::string_view::npos);
  EXPECT_NE(kLicences.find("uPlot 1.6."), std::string_view::npos);
  EXPECT_NE(kLicences.find("Leon Sorokin"), std::string_view::npos);
  // And the page itself carries them.
  EXPECT_NE(kPageHead.find("Volodymyr Agafonkin"), std::string_view::npos);
  EXPECT_NE(kPageHead.find("Leon Sorokin"), std::string_view::npos);
}

}  // namespace
