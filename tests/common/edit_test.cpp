// AppendEditText on a real edit control.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "utilities.h"

namespace {
std::string WindowText(HWND window) {
    // Only 511 characters fit, enough for the texts below; longer text would be cut.
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}
}  // namespace

TEST(AppendEditText, AppendsAtTheEndEvenWithASelection) {
    HWND edit = CreateWindowExA(0, "EDIT", "premier", WS_POPUP | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0,
                                200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, edit);
    SendMessageA(edit, EM_SETSEL, 1, 4);  // the user selected "rem"
    // The append must go after the existing text and leave "rem" in place, not replace the
    // selection.
    AppendEditText(edit, "\r\nsecond");
    EXPECT_EQ("premier\r\nsecond", WindowText(edit));
    // An empty append must leave the text unchanged.
    AppendEditText(edit, "");
    AppendEditText(edit, "\r\ntroisième");
    EXPECT_EQ("premier\r\nsecond\r\ntroisième", WindowText(edit));
    DestroyWindow(edit);
}
