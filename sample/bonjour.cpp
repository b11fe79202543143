// The sample application that the sample setup installs: it only says that it is there.
#include <windows.h>

namespace {

const char kTitle[] = "Bonjour";
const char kInstalled[] = "Bonjour ! Cette application est installée et fonctionne.";

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(nullptr, kInstalled, kTitle, MB_OK | MB_ICONINFORMATION);
    return 0;
}
