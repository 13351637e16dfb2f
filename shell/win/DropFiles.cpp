/*
 * Copies the names out of a shell drop as strings. The handle is owned from the first statement,
 * so the drop is finished only after the last query has run.
 */
#include "win/DropFiles.h"

#include "win/UniqueHandle.h"

namespace win {

namespace {

struct DropTraits {
    using Handle = HDROP;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { ::DragFinish(handle); }
};
using UniqueDrop = UniqueHandle<DropTraits>;

}  // namespace

std::vector<std::wstring> TakeDroppedPaths(HDROP drop) {
    const UniqueDrop owned(drop);
    // The index 0xFFFFFFFF asks for the number of files.
    const UINT count = ::DragQueryFileW(owned.get(), 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    paths.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        // Without a buffer the call returns the length less its null.
        const UINT length = ::DragQueryFileW(owned.get(), i, nullptr, 0);
        if (length == 0) {
            continue;
        }
        std::wstring path(length, L'\0');
        // The buffer's size counts the null that ends the text.
        path.resize(::DragQueryFileW(owned.get(), i, path.data(), length + 1));
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

}  // namespace win
