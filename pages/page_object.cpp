// The page window class: attaches the page object to its window and turns the five
// messages pages care about into calls of the object's virtual operations.
#include "page_object.h"

const char kPageClassName[] = "PageObjectExClass";

namespace {
// A multi-line edit answers Escape with WM_CLOSE to its parent, the page window, whose
// default handling would destroy it and leave the wizard without a page. Escape means
// Annuler everywhere in the wizard; only the controller destroys page windows.
LRESULT AskToCancel(HWND page) {
    PostMessageA(GetParent(page), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    return 0;
}
}  // namespace

WORD RegisterPageClass() {
    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = PageWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kPageClassName;
    return RegisterClassA(&windowClass);
}

LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        // Attached first, so that OnCreate already finds its object.
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    CPageObject* page =
        reinterpret_cast<CPageObject*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!page) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
        case WM_CREATE: return page->OnCreate(window);
        case WM_DESTROY: return page->OnDestroy(window, wParam, lParam);
        case WM_COMMAND: return page->OnCommand(window, wParam, lParam);
        case WM_CTLCOLORSTATIC: return page->OnCtlColorStatic(window, wParam, lParam);
        case WM_PAGELEAVE: return page->OnLeave(window, wParam);
        case WM_CLOSE: return AskToCancel(window);
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}
