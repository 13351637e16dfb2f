#pragma once
// The clipboard: putting text on it.

#include <windows.h>

#include <string_view>

namespace win {

// Replaces the clipboard's contents with `text` as Unicode text, owned by
// `owner`. Returns false when another program holds the clipboard open (it
// is left as it was) or the clipboard refuses the text. Throws
// std::bad_alloc when there is no memory for the text; the clipboard is not
// touched then.
bool SetClipboardText(HWND owner, std::wstring_view text);

}  // namespace win
