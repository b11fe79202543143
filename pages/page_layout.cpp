// Shared page building blocks; the control tables of the pages use them row by row.
#include "page_layout.h"

#include "../common/records.h"

namespace {
const int kButtonArea = 46;  // bottom strip of the dialog: separator line and buttons
const int kBandHeight = 65;
const int kHeaderImageSize = 64;
const int kSideImageWidth = 144;

LRESULT TextOnWhite(WPARAM dc) {
    HDC context = reinterpret_cast<HDC>(dc);
    SetBkMode(context, TRANSPARENT);
    SetTextColor(context, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}
}  // namespace

HWND CreatePageWindow(CPageObject* page, HWND parent, int id) {
    RECT client;
    GetClientRect(parent, &client);
    // A control parent, so that Tab and Shift+Tab of the dialog reach the page's controls.
    HWND window = CreateWindowExA(WS_EX_CONTROLPARENT, kPageClassName, "", WS_CHILD | WS_VISIBLE,
                                  0, 0, client.right, client.bottom - Scaled(kButtonArea), parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleA(nullptr), page);
    // First in the dialog's tab order: the page's controls, then Back, Next and Annuler.
    if (window) SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return window;
}

HWND AddPathEdit(HWND page, const char* text, int id, int x, int y, int width, int height) {
    HWND edit = AddControl(page, "edit", text, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                           WS_EX_CLIENTEDGE, id, x, y, width, height, DefaultFont());
    if (edit) SendMessageA(edit, EM_LIMITTEXT, kPathSize - 1, 0);  // what a 260-byte slot holds
    return edit;
}

HWND AddControl(HWND page, const char* className, const char* text, DWORD style,
                DWORD exStyle, int id, int x, int y, int width, int height, HFONT font) {
    HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | style, x, y, width,
                                   height, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    if (control && font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return control;
}

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE PageClientSize(HWND page) {
    RECT client;
    GetClientRect(page, &client);
    SIZE size = {client.right, client.bottom};
    return size;
}

// The picture drawn at the system's scale with a smoothing stretch (HALFTONE averages the
// source pixels each target pixel covers); the source itself at 96 DPI or when no copy
// can be made.
static HBITMAP ScaledPicture(HBITMAP source) {
    BITMAP size;
    if (!source || SystemDpi() == kDesignDpi || !GetObjectA(source, sizeof size, &size))
        return source;
    const int width = Scaled(size.bmWidth), height = Scaled(size.bmHeight);
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HBITMAP scaled = CreateCompatibleBitmap(screen, width, height);
    if (from && to && scaled) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, scaled);
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);  // HALFTONE requires it after the mode is set
        StretchBlt(to, 0, 0, width, height, from, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        SelectObject(to, oldTo);
        SelectObject(from, oldFrom);
    }
    if (to) DeleteDC(to);
    if (from) DeleteDC(from);
    ReleaseDC(nullptr, screen);
    if (!scaled || !from || !to) {
        if (scaled) DeleteObject(scaled);
        return source;
    }
    DeleteObject(source);
    return scaled;
}

void BeginPage(CPageObject* page, HWND window, int bitmapId) {
    page->window = window;
    page->bitmap =
        ScaledPicture(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId)));
}

LRESULT EndPage(CPageObject* page, HWND window, WPARAM wParam, LPARAM lParam) {
    if (page->bitmap) DeleteObject(page->bitmap);
    page->bitmap = nullptr;  // a later visit loads it again
    return DefWindowProcA(window, WM_DESTROY, wParam, lParam);
}

static void AddPicture(HWND page, HBITMAP bitmap, int x, int y, int width, int height) {
    HWND picture = AddControl(page, "static", "", WS_VISIBLE | SS_BITMAP, 0, 0, x, y, width,
                              height, nullptr);
    SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

void AddSideImageLayout(HWND page, HBITMAP bitmap, SIZE client) {
    AddControl(page, "static", "", WS_VISIBLE, 0, 0, 0, 0, client.cx, client.cy, nullptr);
    AddPicture(page, bitmap, 0, 0, Scaled(kSideImageWidth), client.cy);
}

LRESULT SideImageColors(WPARAM dc) { return TextOnWhite(dc); }

void AddHeaderLayout(HWND page, HBITMAP bitmap, SIZE client, HFONT headingFont,
                     const char* title, const char* subtitle) {
    const int w = client.cx, band = Scaled(kBandHeight), image = Scaled(kHeaderImageSize);
    AddControl(page, "static", "", WS_VISIBLE | SS_WHITERECT, 0, 0, 0, 0, w, band, nullptr);
    AddPicture(page, bitmap, w - image, 0, image, image);
    AddControl(page, "static", "", WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 0, band, w + Scaled(2),
               Scaled(1), nullptr);
    AddControl(page, "static", title, WS_VISIBLE, 0, IDC_HEADER_TITLE, Scaled(20), Scaled(5),
               w - Scaled(100), Scaled(18), headingFont);
    AddControl(page, "static", subtitle, WS_VISIBLE, 0, IDC_HEADER_SUBTITLE, Scaled(40),
               Scaled(24), w - Scaled(120), Scaled(34), DefaultFont());
}

LRESULT HeaderColors(HWND page, WPARAM dc, LPARAM control) {
    LONG id = GetWindowLongA(reinterpret_cast<HWND>(control), GWL_ID);
    if (id == IDC_HEADER_TITLE || id == IDC_HEADER_SUBTITLE) return TextOnWhite(dc);
    return DefWindowProcA(page, WM_CTLCOLORSTATIC, dc, control);
}

HWND DialogButton(HWND page, int id) { return GetDlgItem(GetParent(page), id); }

void SetCheck(HWND control, UINT32 value) {
    SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

UINT32 IsChecked(HWND page, int id) {
    return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void ReadSlot(HWND page, int id, char* slot) {
    // A control that could not be created leaves the stored value alone.
    HWND control = GetDlgItem(page, id);
    if (control) GetWindowTextA(control, slot, kPathSize);  // at most 259 characters
}
