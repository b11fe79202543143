// What the six pages share: the page window, control creation, the side-image and
// header layouts with their colouring, the bitmap's lifetime and the dialog's buttons.
#pragma once

#include <windows.h>

#include "../common/display_scale.h"
#include "page_object.h"

// Longest composed page text: fixed words plus two 259-character names fit whole.
enum { kPageTextSize = 1024 };

// Header ids shared by the four inner pages.
enum { IDC_HEADER_TITLE = 4001, IDC_HEADER_SUBTITLE = 4002 };

HWND CreatePageWindow(CPageObject* page, HWND parent, int id);

// Creates one child control of the page; a null font means no WM_SETFONT. The pages give
// their rectangles as the design does, in pixels at 96 DPI, through Scaled (display_scale.h);
// W and H, the page's client size, are already the screen's pixels.
HWND AddControl(HWND page, const char* className, const char* text, DWORD style,
                DWORD exStyle, int id, int x, int y, int width, int height, HFONT font);
HFONT DefaultFont();
// A single-line path or name box: a tab stop, scrolling sideways, at most 259 characters.
HWND AddPathEdit(HWND page, const char* text, int id, int x, int y, int width, int height);
SIZE PageClientSize(HWND page);

// Stores the window and loads the page's picture (BITMAP 200 or 201), drawn at the
// system's scale.
void BeginPage(CPageObject* page, HWND window, int bitmapId);
// OnDestroy of every page: the bitmap goes with the window.
LRESULT EndPage(CPageObject* page, HWND window, WPARAM wParam, LPARAM lParam);

// Full white page with the tall picture at the left edge (welcome, success).
void AddSideImageLayout(HWND page, HBITMAP bitmap, SIZE client);
LRESULT SideImageColors(WPARAM dc);

// White band with the small picture in its corner, an etched line, title and subtitle.
void AddHeaderLayout(HWND page, HBITMAP bitmap, SIZE client, HFONT headingFont,
                     const char* title, const char* subtitle);
LRESULT HeaderColors(HWND page, WPARAM dc, LPARAM control);

HWND DialogButton(HWND page, int id);
void SetCheck(HWND control, UINT32 value);
UINT32 IsChecked(HWND page, int id);
// Copies a control's text into a 260-byte slot of CSetup.
void ReadSlot(HWND page, int id, char* slot);
