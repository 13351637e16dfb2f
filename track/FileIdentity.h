#pragma once
// Whether two paths name the same file: by the file's identity on its volume,
// not by how the paths are spelled. Links, "..", "." and, on Windows, another
// case of the letters all lead to the same file; a copy does not.
//
// Used before anything is written, so that an output can never be one of the
// track files it is made from.

#include <cstdint>
#include <optional>
#include <span>

#include "track/Text.h"

namespace track {

// What tells a file from every other on this machine while it exists: the
// volume's serial number and the file's index on Windows, the device and
// inode elsewhere.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file or folder that `path` names, links followed.
// Nothing when there is no such file (or it cannot be looked at).
std::optional<FileIdentity> IdentifyFile(const Text& path);

// The first of `inputs` that is the same file as `output`, as it is named
// in `inputs`; for a folder among them, the first of its track files (see
// TrackFilesInFolder) that is. Nothing when none is, and always nothing
// when `output` does not exist yet.
std::optional<Text> InputOverwrittenBy(const Text& output, std::span<const Text> inputs);

}  // namespace track
