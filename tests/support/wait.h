// Waiting for a condition in tests: polled with generous limits, never a fixed sleep.
#pragma once

#include <windows.h>

#include <functional>

// True as soon as the condition holds; false when it still does not after timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000);
