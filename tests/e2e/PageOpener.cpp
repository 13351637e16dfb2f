// A stand-in for the web browser in the end-to-end tests: registered as the
// program that opens web pages, it writes the path it was asked to open
// (its second argument, UTF-8) into the file named by its first.
// Usage: gorvane_page_opener RECORD PAGE

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring page = argv[2];
    std::string bytes(static_cast<std::size_t>(page.size()) * 4, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, page.data(), static_cast<int>(page.size()), bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    // Written whole under another name, then renamed: the test never reads half a path.
    const std::wstring record = argv[1];
    const std::wstring partial = record + L".part";
    FILE* out = _wfopen(partial.c_str(), L"wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) return 1;
    return MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
