#pragma once
// What the record table's Save as and Show on a map write: one output of
// gorvane-export per file type of the save dialog, made by the same writers.

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "resource.h"

enum class Output { kCsv, kTsv, kGpx, kKml, kGeoJson, kReport, kTrips, kFuel, kXlsx };

struct OutputType {
    Output output;
    UINT label;             // string resource: the type's name in the save dialog
    const wchar_t* pattern; // "*.ext"
};

// In the order of the save dialog's type list; the first is the default.
inline constexpr OutputType kOutputTypes[] = {
    {Output::kCsv, IDS_TYPE_CSV, L"*.csv"},          {Output::kTsv, IDS_TYPE_TSV, L"*.tsv"},
    {Output::kGpx, IDS_TYPE_GPX, L"*.gpx"},          {Output::kKml, IDS_TYPE_KML, L"*.kml"},
    {Output::kGeoJson, IDS_TYPE_GEOJSON, L"*.geojson"}, {Output::kReport, IDS_TYPE_REPORT, L"*.html"},
    {Output::kTrips, IDS_TYPE_TRIPS, L"*.csv"},      {Output::kFuel, IDS_TYPE_FUEL, L"*.csv"},
    {Output::kXlsx, IDS_TYPE_XLSX, L"*.xlsx"},
};

struct WriteOutcome {
    bool written = false;
    DWORD error = 0;                 // the system's error code when it is known, else 0
    std::vector<std::wstring> notes; // what the writers said of a file that failed, its path first
};

// Writes `output` of the track files `paths`, in this order (a path given
// twice counts twice), with gorvane-export's default options, into `file`.
// The file is replaced only once the output is complete and every file was
// read whole; otherwise it is left as it was.
WriteOutcome WriteOutput(Output output, const std::vector<std::wstring>& paths, const std::wstring& file);
