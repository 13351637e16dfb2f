// Feeds arbitrary text to the places file reader, then looks up positions
// among what it read: no crash, no fault without a place, and every place
// found holds the position.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "journey/PlacesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    journey::Places places;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fault = journey::ReadPlaces(text, places);
    if (fault && (fault->where.empty() || fault->what.empty())) {
        std::abort();
    }
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < places.size() && i < 16; ++i) {
        const auto lat = static_cast<std::int32_t>(places[i].lat * 1e6);
        const auto lon = static_cast<std::int32_t>(places[i].lng * 1e6);
        places.Containing(lat, lon, found);
        for (const std::uint32_t p : found) {
            if (p >= places.size() || !places.Holds(p, lat, lon)) {
                std::abort();
            }
        }
    }
    return 0;
}
