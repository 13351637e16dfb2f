#pragma once
// Files dropped on a window that accepts them (DragAcceptFiles).

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace win {

// The full paths in a drop, in the drop's order. Ends the drop (DragFinish)
// on every path, a thrown exception included.
std::vector<std::wstring> TakeDroppedPaths(HDROP drop);

}  // namespace win
