#pragma once
// Which files of a folder are track files, and in which order they are taken.

#include <system_error>
#include <vector>

#include "track/Text.h"

namespace track {

// Whether a file name ends in ".dat", in any case.
bool IsTrackFileName(TextView name) noexcept;

// The paths of the regular files directly in `folder` whose names end in
// ".dat", in the order of their names' Unicode code points (the same order
// on every system). When the folder cannot be read, `error` says why and the
// list is empty.
std::vector<Text> TrackFilesInFolder(const Text& folder, std::error_code& error);

}  // namespace track
