# Builds the HTML report's page from report/ and the npm libraries, and
# writes it as C++ for the report writer. Run with `cmake -P`:
#   -DPAGE_DIR=report -DMODULES=node_modules -DOUT_DIR=<build>/report/page
# Writes page-head.html and page-tail.html (the page before and after the data
# scripts), licences.txt and ReportAssets.cpp (the three as report::kPageHead,
# kPageTail, kLicences).

foreach(var PAGE_DIR MODULES OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Embed.cmake: -D${var}=... is required")
  endif()
endforeach()

# A text file as it is, without carriage returns (Leaflet's CSS has CRLF lines).
function(read_text file out)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run `npm ci` in the repository (scripts/setup does)")
  endif()
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Inlined text must not end its element early.
function(check_inline text closing what)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "${closing}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what} holds '${closing}' and cannot be put inline in the page")
  endif()
  string(FIND "${lower}" "<!--" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what} holds '<!--' and cannot be put inline in the page")
  endif()
endfunction()

function(html_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(package_version dir out)
  file(READ "${dir}/package.json" json)
  string(JSON version GET "${json}" version)
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

set(leaflet "${MODULES}/leaflet")
set(uplot "${MODULES}/uplot")

read_text("${PAGE_DIR}/page.html" page)
read_text("${PAGE_DIR}/page.css" page_css)
# The page's script: the files of report/js/ in this order, as one script in
# one function's scope (they share it, as parts of one program). Each file
# reads what files before it declare only when the page starts (start.js,
# last, starts it).
set(page_scripts
  format.js     # numbers' and times' texts, DOM helpers
  data.js       # reading the page's data
  texts.js      # the texts of the page
  tables.js     # a table from columns and rows
  map.js        # the map, the track, tiles
  legends.js    # the map's legends and popups
  charts.js     # a device's charts
  header.js     # header and totals
  figures.js    # the vehicles' and the fleet's figures
  places.js     # places, visits and speeding
  vehicle.js    # one vehicle's view
  fleet.js      # the fleet's view and tables
  playback.js   # playing the track back
  views.js      # switching views, the days
  start.js      # reads, makes, shows
)
file(GLOB present RELATIVE "${PAGE_DIR}/js" "${PAGE_DIR}/js/*.js")
foreach(script IN LISTS present)
  list(FIND page_scripts "${script}" listed)
  if(listed EQUAL -1)
    message(FATAL_ERROR "report/js/${script} is not in cmake/Embed.cmake's page_scripts")
  endif()
endforeach()
set(page_js "// The report page: draws the map, the charts and the tables from the data
// scripts gorvane-export writes into the page (#gorvane-data, #gorvane-series,
// #gorvane-daily). Every text that comes from the data goes into the page as
// text, never as markup. Joined from report/js/ by cmake/Embed.cmake.
(function () {
'use strict';
")
foreach(script IN LISTS page_scripts)
  read_text("${PAGE_DIR}/js/${script}" text)
  string(APPEND page_js "\n// ---- js/${script}\n\n${text}")
endforeach()
string(APPEND page_js "})();\n")
read_text("${leaflet}/dist/leaflet.css" leaflet_css)
read_text("${leaflet}/dist/leaflet.js" leaflet_js)
read_text("${uplot}/dist/uPlot.min.css" uplot_css)
read_text("${uplot}/dist/uPlot.iife.min.js" uplot_js)
read_text("${leaflet}/LICENSE" leaflet_licence)
read_text("${uplot}/LICENSE" uplot_licence)
package_version("${leaflet}" leaflet_version)
package_version("${uplot}" uplot_version)

check_inline("${leaflet_css}" "</style" "leaflet.css")
check_inline("${uplot_css}" "</style" "uPlot.min.css")
check_inline("${page_css}" "</style" "page.css")
check_inline("${leaflet_js}" "</script" "leaflet.js")
check_inline("${uplot_js}" "</script" "uPlot.iife.min.js")
check_inline("${page_js}" "</script" "report/js/*.js")

string(STRIP "${leaflet_licence}" leaflet_licence)
string(STRIP "${uplot_licence}" uplot_licence)
set(licences "The report page of gorvane-export contains these libraries:\n\n")
string(APPEND licences "Leaflet ${leaflet_version} (https://leafletjs.com)\n\n${leaflet_licence}\n\n")
string(APPEND licences "uPlot ${uplot_version} (https://github.com/leeoniya/uPlot)\n\n${uplot_licence}\n")

set(styles "<style>\n${leaflet_css}\n</style>\n<style>\n${uplot_css}\n</style>\n<style>\n${page_css}</style>")
set(scripts "<script>\n${leaflet_js}\n</script>\n<script>\n${uplot_js}\n</script>\n<script>\n${page_js}</script>")
html_escape("${licences}" licences_html)
set(licences_block "<details class=\"licences\"><summary data-text=\"licences\" data-args=\"Leaflet ${leaflet_version}|uPlot ${uplot_version}\">Licences of Leaflet ${leaflet_version} and uPlot ${uplot_version}</summary>\n<pre>${licences_html}</pre>\n</details>")

foreach(marker styles scripts licences data)
  string(FIND "${page}" "<!-- gorvane:${marker} -->" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html has no <!-- gorvane:${marker} --> marker")
  endif()
endforeach()
string(REPLACE "<!-- gorvane:styles -->" "${styles}" page "${page}")
string(REPLACE "<!-- gorvane:scripts -->" "${scripts}" page "${page}")
string(REPLACE "<!-- gorvane:licences -->" "${licences_block}" page "${page}")

# The data scripts go in place of the data marker and its line break.
string(FIND "${page}" "<!-- gorvane:data -->\n" at)
string(SUBSTRING "${page}" 0 ${at} head)
string(LENGTH "<!-- gorvane:data -->\n" marker_length)
math(EXPR tail_at "${at} + ${marker_length}")
string(SUBSTRING "${page}" ${tail_at} -1 tail)

file(MAKE_DIRECTORY "${OUT_DIR}")
file(WRITE "${OUT_DIR}/page-head.html" "${head}")
file(WRITE "${OUT_DIR}/page-tail.html" "${tail}")
file(WRITE "${OUT_DIR}/licences.txt" "${licences}")

# Each text as one string literal of \xHH escapes, 64 bytes a line.
string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 64 line_pattern)
function(cxx_literal file out)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "(${line_pattern})" "\\1\"\n    \"" escaped "${escaped}")
  set(${out} "    \"${escaped}\"" PARENT_SCOPE)
endfunction()
cxx_literal("${OUT_DIR}/page-head.html" head_cxx)
cxx_literal("${OUT_DIR}/page-tail.html" tail_cxx)
cxx_literal("${OUT_DIR}/licences.txt" licences_cxx)

set(cxx "// Generated by cmake/Embed.cmake from report/ and node_modules/; do not edit.
#include \"report/ReportAssets.h\"

namespace report {
namespace {
constexpr char kHead[] =
${head_cxx};
constexpr char kTail[] =
${tail_cxx};
constexpr char kLicenceText[] =
${licences_cxx};
}  // namespace

const std::string_view kPageHead{kHead, sizeof kHead - 1};
const std::string_view kPageTail{kTail, sizeof kTail - 1};
const std::string_view kLicences{kLicenceText, sizeof kLicenceText - 1};
}  // namespace report
")
file(WRITE "${OUT_DIR}/ReportAssets.cpp" "${cxx}")
