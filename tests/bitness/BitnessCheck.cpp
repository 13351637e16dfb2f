// Shows which machine code really runs: this program's pointer size, the
// machine in the header of its own image as loaded, and the machine in the
// header of each program file given. Fails unless all of them are the one
// machine the build is for (i386 or amd64).
//
//   gorvane_bitness i386|amd64 PROGRAM.exe...

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Machine {
    const wchar_t* name;
    WORD code;
    unsigned pointerBytes;
    WORD optionalMagic;  // PE32 or PE32+
};

constexpr Machine kMachines[] = {
    {L"i386", IMAGE_FILE_MACHINE_I386, 4, IMAGE_NT_OPTIONAL_HDR32_MAGIC},
    {L"amd64", IMAGE_FILE_MACHINE_AMD64, 8, IMAGE_NT_OPTIONAL_HDR64_MAGIC},
};

// The machine field of a PE file's header, or 0 when the file is no PE file.
WORD FileMachine(const wchar_t* path) {
    std::ifstream file(path, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    if (!file.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return 0;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    if (!file.seekg(dos.e_lfanew) || !file.read(reinterpret_cast<char*>(&signature), sizeof signature) ||
        signature != IMAGE_NT_SIGNATURE || !file.read(reinterpret_cast<char*>(&header), sizeof header))
        return 0;
    return header.Machine;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const Machine* expected = nullptr;
    for (const Machine& machine : kMachines) {
        if (argc > 1 && std::wcscmp(argv[1], machine.name) == 0) expected = &machine;
    }
    if (expected == nullptr) {
        std::fwprintf(stderr, L"usage: gorvane_bitness i386|amd64 PROGRAM.exe...\n");
        return 2;
    }
    int failures = 0;
    auto report = [&](bool good, const wchar_t* what, unsigned long value) {
        std::wprintf(L"%ls %ls: 0x%lx\n", good ? L"ok  " : L"FAIL", what, value);
        if (!good) ++failures;
    };

    report(sizeof(void*) == expected->pointerBytes, L"pointer size in bytes", sizeof(void*));
    // The image as the loader mapped it: what is running now.
    const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    report(nt->FileHeader.Machine == expected->code, L"machine of this running image", nt->FileHeader.Machine);
    report(nt->OptionalHeader.Magic == expected->optionalMagic, L"optional header magic of this running image",
           nt->OptionalHeader.Magic);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    std::wprintf(L"     processor architecture as this program sees it: %u\n",
                 static_cast<unsigned>(system.wProcessorArchitecture));

    for (int i = 2; i < argc; ++i) {
        const std::wstring what = std::wstring(L"machine of ") + argv[i];
        report(FileMachine(argv[i]) == expected->code, what.c_str(), FileMachine(argv[i]));
    }
    if (argc < 3) report(false, L"program files given", 0);
    std::wprintf(L"%ls\n", failures == 0 ? L"all checks passed" : L"some checks failed");
    return failures == 0 ? 0 : 1;
}
