/*
 * Asks the file system whether each dropped path is a folder, and gathers the accepted files into
 * one list.
 */
#include "DroppedFiles.h"

#include <filesystem>
#include <system_error>

#include "track/TrackFolder.h"

namespace fs = std::filesystem;

std::vector<std::wstring> TrackFilesInDrop(const std::vector<std::wstring>& dropped) {
    std::vector<std::wstring> files;
    for (const std::wstring& path : dropped) {
        std::error_code error;
        // A failed query also answers false, so a path that cannot be examined is judged by its
        // name alone.
        if (!fs::is_directory(fs::path(path), error)) {
            if (track::IsTrackFileName(path)) {
                files.push_back(path);
            }
            continue;
        }
        // An unreadable folder gives nothing.
        std::vector<std::wstring> inFolder = track::TrackFilesInFolder(path, error);
        files.insert(files.end(), std::make_move_iterator(inFolder.begin()), std::make_move_iterator(inFolder.end()));
    }
    return files;
}
