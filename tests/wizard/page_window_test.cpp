// The page window class: the page object is attached before OnCreate, the five messages
// reach its operations with their arguments, everything else goes to default processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/page_object.h"

namespace {

// Records every operation call in order and returns distinct values, so the test can check both
// the routing and what SendMessage gets back.
class RecordingPage : public CPageObject {
public:
    HWND CreatePage(HWND, int) override { return nullptr; }
    LRESULT OnCreate(HWND page) override {
        // Compares the window's GWLP_USERDATA with this, which was passed as CreateWindowExA's
        // last argument. This proves the page was attached before OnCreate ran.
        attachedAtCreate = GetWindowLongPtrA(page, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this);
        calls.push_back("create");
        return 0;
    }
    LRESULT OnCtlColorStatic(HWND, WPARAM dc, LPARAM control) override {
        calls.push_back("color " + std::to_string(dc) + " " + std::to_string(control));
        // 77 is arbitrary; the test expects it back from SendMessageA unchanged.
        return 77;
    }
    LRESULT OnCommand(HWND, WPARAM wParam, LPARAM lParam) override {
        calls.push_back("command " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 0;
    }
    LRESULT OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) override {
        calls.push_back("destroy");
        // Default processing is still done by delegating to DefWindowProcA.
        return DefWindowProcA(page, WM_DESTROY, wParam, lParam);
    }
    LRESULT OnLeave(HWND, WPARAM forward) override {
        calls.push_back("leave " + std::to_string(forward));
        // Forward (nonzero) returns 0 and backward returns 1; the test checks both values.
        return forward ? 0 : 1;
    }

    bool attachedAtCreate = false;
    std::vector<std::string> calls;
};

TEST(PageWindow, DispatchesTheFiveMessagesToItsPage) {
    RegisterPageClass();
    // RegisterPageClass returns 0 when the class is already registered.
    EXPECT_EQ(0, RegisterPageClass());  // a second registration fails harmlessly
    RecordingPage page;
    HWND window = CreateWindowExA(0, kPageClassName, "", WS_POPUP, 0, 0, 100, 100, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), &page);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(page.attachedAtCreate);

    EXPECT_EQ(77, SendMessageA(window, WM_CTLCOLORSTATIC, 11, 12));
    SendMessageA(window, WM_COMMAND, 4101, 13);
    EXPECT_EQ(0, SendMessageA(window, WM_PAGELEAVE, 1, 0));
    EXPECT_EQ(1, SendMessageA(window, WM_PAGELEAVE, 0, 0));
    // No page operation handles WM_SETTEXT, so it leaves no entry in calls.
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("titre"));  // default only
    DestroyWindow(window);
    // The order records create first and destroy last, with each message's arguments in between.
    const std::vector<std::string> expected = {"create", "color 11 12", "command 4101 13",
                                               "leave 1", "leave 0", "destroy"};
    EXPECT_EQ(expected, page.calls);
}

}  // namespace
