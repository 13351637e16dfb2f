#pragma once
// The HTML report's page, built into the program from report/page.* and the
// Leaflet and uPlot packages (cmake/Embed.cmake). A report is kPageHead, the
// two data scripts, then kPageTail.

#include <string_view>

namespace report {
// The page up to (not including) the data, and from after the data to the end.
extern const std::string_view kPageHead;   // <!doctype html> ... up to the data scripts
extern const std::string_view kPageTail;   // the libraries' and the page's scripts ... </html>
extern const std::string_view kLicences;   // Leaflet's and uPlot's licence texts, for the release readme
}  // namespace report
