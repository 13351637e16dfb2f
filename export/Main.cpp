// gorvane-export: writes the records of track files as CSV, TSV or GPX.

#include <vector>

#include "export/Export.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

// Wide arguments, so that any Unicode path arrives whole.
int wmain(int argc, wchar_t** argv) {
    // The output is UTF-8 bytes: no CR may be slipped in before an LF.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::vector<track::Text> arguments(argv + 1, argv + argc);
    return exporter::Main(arguments);
}

#else

int main(int argc, char** argv) {
    const std::vector<track::Text> arguments(argv + 1, argv + argc);
    return exporter::Main(arguments);
}

#endif
