// The system DPI, read once from the screen, and the scaling of design pixels to it.
#include "display_scale.h"

#include <windows.h>

#include <atomic>

namespace {
int ReadSystemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}
}  // namespace

int SystemDpi() {
    // Constant-initialised, so no guarded static (whose runtime would bring the exception
    // machinery into the programs); two threads that both read it find the same value.
    static std::atomic<int> dpi(0);
    if (dpi.load() == 0) dpi.store(ReadSystemDpi());
    return dpi.load();
}

int Scaled(int designPixels) { return MulDiv(designPixels, SystemDpi(), kDesignDpi); }
