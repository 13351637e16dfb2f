#include "Outputs.h"

#include "export/Export.h"

WriteOutcome WriteOutput(Output output, const std::vector<std::wstring>& paths, const std::wstring& file) {
    std::vector<track::Text> arguments;
    switch (output) {
    case Output::kCsv: break;
    case Output::kTsv: arguments = {L"-f", L"tsv"}; break;
    case Output::kGpx: arguments = {L"-f", L"gpx"}; break;
    case Output::kKml: arguments = {L"-f", L"kml"}; break;
    case Output::kGeoJson: arguments = {L"-f", L"geojson"}; break;
    case Output::kReport: arguments = {L"-f", L"html"}; break;
    case Output::kTrips: arguments = {L"--trips"}; break;
    case Output::kFuel: arguments = {L"--fuel"}; break;
    }
    arguments.insert(arguments.end(), {L"-o", file, L"--"});
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const int status = exporter::Main(arguments);
    return {.written = status == exporter::kExitSuccess, .error = 0};
}
