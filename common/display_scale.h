// The system's display scale: lengths the layouts give in pixels at 96 DPI, in the pixels of
// the screen the programs draw on.
#pragma once

enum { kDesignDpi = 96 };

// LOGPIXELSY of the screen: the system DPI, fixed for the life of a DPI-aware process.
int SystemDpi();
// A length given for 96 DPI, scaled to the system DPI (rounded, so odd lengths at 144 DPI
// gain their half pixel).
int Scaled(int designPixels);
