// The program's entry point: runs the one application object.

#include <windows.h>

#include "win/App.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return win::App::Run();
}
