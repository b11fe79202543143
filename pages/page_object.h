// The abstract wizard page and the one window class all page windows share.
#pragma once

#include <windows.h>

class CSetup;

// Sent by the controller to the current page window before it is left:
// wParam 1 forward, 0 backward; a zero result refuses a forward move.
const UINT WM_PAGELEAVE = WM_USER + 1;

extern const char kPageClassName[];  // "PageObjectExClass"

class CPageObject {
public:
    CPageObject() : window(nullptr), bitmap(nullptr), setup(nullptr) {}
    virtual ~CPageObject() {}
    CPageObject(const CPageObject&) = delete;
    CPageObject& operator=(const CPageObject&) = delete;

    virtual HWND CreatePage(HWND parent, int id) = 0;
    virtual LRESULT OnCreate(HWND page) = 0;
    virtual LRESULT OnCtlColorStatic(HWND page, WPARAM dc, LPARAM control) = 0;
    virtual LRESULT OnCommand(HWND page, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT OnLeave(HWND page, WPARAM forward) = 0;

    HWND window;
    HBITMAP bitmap;
    CSetup* setup;
};

// The six operations every page overrides, in the order of the base class.
#define PAGE_OPERATIONS                                                    \
    HWND CreatePage(HWND parent, int id) override;                         \
    LRESULT OnCreate(HWND page) override;                                  \
    LRESULT OnCtlColorStatic(HWND page, WPARAM dc, LPARAM control) override; \
    LRESULT OnCommand(HWND page, WPARAM wParam, LPARAM lParam) override;   \
    LRESULT OnDestroy(HWND page, WPARAM wParam, LPARAM lParam) override;   \
    LRESULT OnLeave(HWND page, WPARAM forward) override;

WORD RegisterPageClass();
LRESULT CALLBACK PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
