// Shows Gorvane with files loaded, for a screenshot on a machine without a
// person at it: starts the program, opens the files through the real
// open-file dialog, writes the `ready` file, waits for the `done` file (at
// most a minute), then closes the program. With --menu first, a few rows are
// selected and the record table's context menu is open for the picture.
// Usage: gorvane_demo [--menu] <Gorvane.exe> <ready file> <done file> <track file>...

#include <cstdio>
#include <fstream>
#include <string>

#include "Remote.h"

namespace {

std::filesystem::path WindowsPath(std::string path) {
    // Under Wine a Unix path names the same file on drive Z:.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    return std::filesystem::absolute(std::filesystem::path(path)).make_preferred();
}

}  // namespace

int main(int argc, char** argv) {
    const bool menu = argc > 1 && std::string(argv[1]) == "--menu";
    if (menu) {
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: gorvane_demo <Gorvane.exe> <ready file> <done file> <track file>...\n");
        return 2;
    }
    try {
        e2e::Program program(WindowsPath(argv[1]));
        std::vector<std::filesystem::path> files;
        for (int i = 4; i < argc; ++i) files.push_back(WindowsPath(argv[i]));
        program.Open(files);
        if (menu) {
            program.List().Select(3, 6);
            program.RightClickList();
            program.WaitForPopupMenu();
        }
        std::ofstream(WindowsPath(argv[2])) << program.List().Count() << " rows\n";
        const auto done = WindowsPath(argv[3]);
        e2e::WaitUntil([&] { return std::filesystem::exists(done); }, std::chrono::minutes(1));
        e2e::PressButton(program.Main(), IDOK);
        return program.WaitForExit() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gorvane_demo: %s\n", error.what());
        return 1;
    }
}
