// Tiny owners for Win32 handles, so that every early return releases what was taken.
#pragma once

#include <windows.h>

// Each UniqueHandle owns one value of Traits::Type and closes it through Traits::Close when it is
// reset or destroyed. Copying is deleted, and with it the implicit moves, so a handle stays with
// the scope that took it.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;
    UniqueHandle() : value(Traits::Invalid()) {}
    explicit UniqueHandle(Type handle) : value(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    // A handle counts as valid only when it differs from its own trait's sentinel. That is why
    // file and find handles, which fail as INVALID_HANDLE_VALUE, have traits apart from those that
    // fail as null.
    bool Valid() const { return value != Traits::Invalid(); }
    Type Get() const { return value; }
    // Gives the handle up to the caller, who closes it.
    Type Release() {
        Type released = value;
        value = Traits::Invalid();
        return released;
    }
    // Closes what is held before storing the new value. With no argument it only closes and
    // empties.
    void Reset(Type handle = Traits::Invalid()) {
        if (Valid()) Traits::Close(value);
        value = handle;
    }

private:
    Type value;
};

struct FileHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
struct KernelHandleTraits {  // mappings, threads: null when absent
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type h) { CloseHandle(h); }
};
struct MappedViewTraits {
    using Type = const void*;
    static Type Invalid() { return nullptr; }
    static void Close(Type p) { UnmapViewOfFile(p); }
};
// FindFirstFileA fails with INVALID_HANDLE_VALUE, and its handle must be closed by FindClose
// rather than CloseHandle.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { FindClose(h); }
};
struct RegKeyTraits {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type k) { RegCloseKey(k); }
};
struct GdiObjectTraits {
    using Type = HGDIOBJ;
    static Type Invalid() { return nullptr; }
    static void Close(Type o) { DeleteObject(o); }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using KernelHandle = UniqueHandle<KernelHandleTraits>;
using MappedView = UniqueHandle<MappedViewTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;
using GdiObject = UniqueHandle<GdiObjectTraits>;

// Releases a COM interface pointer at the end of a scope.
template <typename T>
class ComPtr {
public:
    ComPtr() : pointer(nullptr) {}
    ~ComPtr() { if (pointer) pointer->Release(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    // Out and OutVoid hand the slot to a call that fills it, and are meant for an empty ComPtr: a
    // pointer already held would be overwritten without its Release.
    T** Out() { return &pointer; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer); }
    T* operator->() const { return pointer; }
    T* Get() const { return pointer; }

private:
    T* pointer;
};
