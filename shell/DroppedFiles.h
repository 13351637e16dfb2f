#pragma once
// Which of the things dropped on the main window are loaded.

#include <string>
#include <vector>

// The track files among the paths of a drop, in the drop's order: a file
// whose name ends in ".dat" (in any case) as it is; a folder gives the *.dat
// files directly in it, in the order of their names' code points (as
// gorvane-export takes them); anything else is left out. A folder that cannot
// be read gives nothing.
std::vector<std::wstring> TrackFilesInDrop(const std::vector<std::wstring>& dropped);
