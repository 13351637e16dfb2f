/*
 * Lists a folder's track files in a fixed order. Entries are filtered by name and type during the
 * walk and sorted afterwards, since directory iteration promises no order.
 */
#include "track/TrackFolder.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace track {
namespace {

namespace fs = std::filesystem;

// Names in order of their code points: UTF-8 bytes sort so already; UTF-16
// units need the surrogates moved above the rest of the Basic Multilingual
// Plane.
bool CodePointLess(const Text& left, const Text& right) {
    if constexpr (sizeof(Char) == 2) {
        const auto key = [](Char unit) -> unsigned {
            const auto u = static_cast<unsigned>(unit);
            // Surrogates move up to 0xF800-0xFFFF and units from 0xE000 move down to
            // 0xD800-0xF7FF: 0xD83D becomes 0xF83D and so sorts after 0xFF5E, which becomes
            // 0xF75E.
            return u >= 0xD800 && u <= 0xDFFF ? u + 0x2000u : u >= 0xE000 ? u - 0x800u : u;
        };
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                            [&](Char a, Char b) { return key(a) < key(b); });
    } else {
        return left < right;
    }
}

}  // namespace

bool IsTrackFileName(TextView name) noexcept {
    constexpr std::string_view kExtension = ".dat";
    // A shorter name would make the subtraction below wrap round, and substr would throw inside a
    // noexcept function.
    if (name.size() < kExtension.size()) {
        return false;
    }
    const TextView tail = name.substr(name.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](Char c, char wanted) {
        return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == wanted;
    });
}

std::vector<Text> TrackFilesInFolder(const Text& folder, std::error_code& error) {
    std::vector<Text> files;
    error.clear();
    for (fs::directory_iterator entry(fs::path(folder), error), end; !error && entry != end; entry.increment(error)) {
        // An entry whose type cannot be told is skipped; it does not end the walk.
        std::error_code ignored;
        if (IsTrackFileName(entry->path().filename().native()) && entry->is_regular_file(ignored)) {
            files.push_back(entry->path().native());
        }
    }
    // An error partway also drops the names already found.
    if (error) {
        return {};
    }
    std::sort(files.begin(), files.end(), CodePointLess);
    return files;
}

}  // namespace track
