// The system DPI, read once from the screen, and the scaling of design pixels to it.
#include "display_scale.h"

#include <windows.h>

namespace {
int ReadSystemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}
}  // namespace

int SystemDpi() {
    static const int dpi = ReadSystemDpi();
    return dpi;
}

int Scaled(int designPixels) { return MulDiv(designPixels, SystemDpi(), kDesignDpi); }
