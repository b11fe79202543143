// Every text a person sees, whole, at the DPI the test runs at (the ctest entries run it at
// 96, 120 and 144 through the prefix's LogPixels): each visible static, check box and push
// button of every page, of the wizard dialog and of the progress dialog, measured with the
// control's own font on a DC of the control, as the control draws it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "engine/progress_ids.h"
#include "model/setup_object.h"
#include "wizard_host.h"

namespace {

std::string ClassOf(HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    return name;
}

enum TextKind { kNoText, kWrapped, kCheckBox, kPushButton };

TextKind KindOf(HWND control) {
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    const std::string name = ClassOf(control);
    if (lstrcmpiA(name.c_str(), "Static") == 0)
        return (style & SS_TYPEMASK) == SS_LEFT ? kWrapped : kNoText;
    if (lstrcmpiA(name.c_str(), "Button") != 0) return kNoText;
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: return kCheckBox;
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: return kPushButton;
        default: return kNoText;
    }
}

// The size the text takes, drawn as the control draws it: word-wrapped to the client width
// for a static, on one line for a button.
SIZE MeasuredText(HWND control, TextKind kind, int wrapWidth) {
    const std::string text = WindowText(control);
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    RECT box = {0, 0, wrapWidth, 0};
    UINT format = DT_CALCRECT | (kind == kWrapped ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE);
    DrawTextA(dc, text.c_str(), -1, &box, format);
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(control, dc);
    SIZE size = {box.right - box.left, box.bottom - box.top};
    if (kind == kCheckBox) size.cx += GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth / 2;
    if (kind == kPushButton) size.cx += 4 * GetSystemMetrics(SM_CXEDGE);
    return size;
}

// Every visible text control among the window's children: its text whole inside its
// client area, and the control whole inside the window.
void ExpectTextsFit(HWND window) {
    RECT area;
    GetClientRect(window, &area);
    int measured = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const TextKind kind = KindOf(child);
        // The control's own visibility: a dialog that is not shown yet still lays out its texts.
        const bool shown = (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0;
        if (kind == kNoText || !shown || WindowText(child).empty()) continue;
        ++measured;
        SCOPED_TRACE("\"" + WindowText(child) + "\" at " + std::to_string(ScreenDpi()) + " DPI");
        RECT client;
        GetClientRect(child, &client);
        const SIZE text = MeasuredText(child, kind, client.right);
        EXPECT_LE(text.cx, client.right);
        EXPECT_LE(text.cy, client.bottom);
        RECT box;
        GetWindowRect(child, &box);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= area.right &&
                    box.bottom <= area.bottom)
            << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
    }
    EXPECT_LT(0, measured);
}

// The run's DPI is the one its ctest entry set in the prefix (EXPECTED_DPI): a setting
// that did not reach the program shows here instead of passing at 96.
TEST(Display, RunsAtTheDpiOfItsEntry) {
    const char* expected = std::getenv("EXPECTED_DPI");
    if (!expected) GTEST_SKIP() << "EXPECTED_DPI not set: run through tests/wizard/at_dpi.sh";
    EXPECT_EQ(std::atoi(expected), ScreenDpi());
}

// The fonts the design gives in pixels at 96 DPI, scaled: heights times DPI / 96.
TEST(SetupFonts, HeightsScaleWithTheDpi) {
    CSetup setup;
    const struct {
        HFONT font;
        int designHeight;
    } fonts[] = {{setup.HeadingFont, -12}, {setup.LargeFont, -20}};
    for (const auto& f : fonts) {
        LOGFONTA description;
        ASSERT_EQ(static_cast<int>(sizeof description),
                  GetObjectA(f.font, sizeof description, &description));
        EXPECT_EQ(MulDiv(f.designHeight, ScreenDpi(), 96), description.lfHeight);
    }
}

struct PageCase {
    const char* name;
    int position;
};

class PageTexts : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTexts, FitTheirControls) {
    CSetup setup;
    DescribeDemo(&setup);
    WizardHost host(&setup, GetParam().position);
    ASSERT_TRUE(host.Attached());
    const WizardDriver& wizard = host.Driver();
    ASSERT_TRUE(wizard.WaitForPage(GetParam().name));
    ASSERT_TRUE(wizard.WaitUntilIdle());
    {
        SCOPED_TRACE("page");
        ExpectTextsFit(wizard.Page());
    }
    SCOPED_TRACE("dialog buttons");
    ExpectTextsFit(wizard.Dialog());
}

const PageCase kPages[] = {{"bienvenue", 0}, {"dossier", 1}, {"menu", 2},
                           {"taches", 3},    {"resume", 4},  {"succes", 5}};

INSTANTIATE_TEST_SUITE_P(AllPages, PageTexts, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

INT_PTR CALLBACK TemplateOnly(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The progress dialog's template as the system lays it out (its procedure moves nothing).
TEST(ProgressDialog, TextsFitTheirControls) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS),
                                     nullptr, TemplateOnly, 0);
    ASSERT_NE(nullptr, dialog);
    ExpectTextsFit(dialog);
    DestroyWindow(dialog);
}

}  // namespace
