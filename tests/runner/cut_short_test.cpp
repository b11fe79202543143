// A test program that ends before its test has run to the end, with exit code 0, or hangs
// (CUT_SHORT_HANG set): what a killed or hung test looks like to the runner.
#include <gtest/gtest.h>
#include <windows.h>

TEST(CutShort, EndsMidTest) {
    if (GetEnvironmentVariableA("CUT_SHORT_HANG", nullptr, 0) > 0) Sleep(INFINITE);
    ExitProcess(0);
}
