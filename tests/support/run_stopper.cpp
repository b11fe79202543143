// The stopper is a minimal debugger: a breakpoint at the entry of each watched system call
// of ntdll.dll, which every file and registry change of a Windows program goes through.
#include "run_stopper.h"

#include <cstring>

// Every change a run makes to files, folders or the registry passes through one of these;
// a state reached by one call is seen at the next.
const std::vector<const char*> kEveryChange = {
    "NtCreateFile", "NtOpenFile", "NtWriteFile", "NtSetInformationFile", "NtFlushBuffersFile",
    "NtCreateKey", "NtSetValueKey", "NtDeleteValueKey", "NtDeleteKey"};
// A file or folder comes into being through the first, or takes a new name through the
// last (renames and deletions by handle).
const std::vector<const char*> kFileCreations = {"NtCreateFile", "NtOpenFile", "NtSetInformationFile"};

namespace {

const BYTE kBreakpoint = 0xCC;
const BYTE kMovEaxImmediate = 0xB8;  // the first instruction of each system call stub

}  // namespace

RunStopper::RunStopper(DWORD processId, std::function<bool()> condition,
                       const std::vector<const char*>& calls)
    : watchedCalls(calls),
      reached(std::move(condition)),
      target(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId)),
      ready(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      ended(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread = std::thread([this, processId] { Debug(processId); });
    WaitForSingleObject(ready, 120000);
}

RunStopper::~RunStopper() {
    if (WaitForSingleObject(ended, 0) == WAIT_TIMEOUT && target) TerminateProcess(target, 9);
    if (thread.joinable()) thread.join();
    if (target) CloseHandle(target);
    CloseHandle(ready);
    CloseHandle(ended);
}

std::string RunStopper::Problem() const {
    if (WaitForSingleObject(ready, 0) != WAIT_OBJECT_0) return "the debugger did not attach within two minutes";
    return problem;
}

bool RunStopper::WaitForEnd(DWORD timeoutMs, const std::function<void()>& aside) {
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(ended, 100) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > timeoutMs) return false;
        aside();
    }
    return true;
}

// The system DLLs sit at the same address in every process of the prefix: the stubs found
// here are the program's, which the bytes read there confirm.
bool RunStopper::ArmBreakpoints(HANDLE process) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    for (const char* call : watchedCalls) {
        BYTE* entry = reinterpret_cast<BYTE*>(GetProcAddress(ntdll, call));
        BYTE theirs[5] = {};
        SIZE_T read = 0;
        if (!entry || !ReadProcessMemory(process, entry, theirs, sizeof theirs, &read) || read != sizeof theirs ||
            std::memcmp(theirs, entry, sizeof theirs) != 0 || theirs[0] != kMovEaxImmediate) {
            problem = std::string("cannot hold the program at ") + call;
            return false;
        }
        Stub stub = {entry, 0};
        std::memcpy(&stub.eax, theirs + 1, sizeof stub.eax);
        stubs.push_back(stub);
        SIZE_T written = 0;
        if (!WriteProcessMemory(process, entry, &kBreakpoint, 1, &written) || written != 1) {
            problem = std::string("cannot set a breakpoint at ") + call;
            return false;
        }
    }
    FlushInstructionCache(process, nullptr, 0);
    return true;
}

// At one of our breakpoints the program stands still (every thread, while the debug event
// is held): the condition is asked now. Otherwise the stub's first instruction is carried
// out here and the thread goes on after it, so the breakpoint stays for the next call.
void RunStopper::OnBreakpoint(HANDLE process, DWORD threadId, DEBUG_EVENT& event, DWORD* continueStatus) {
    BYTE* address = static_cast<BYTE*>(event.u.Exception.ExceptionRecord.ExceptionAddress);
    const Stub* hit = nullptr;
    for (const Stub& stub : stubs)
        if (stub.entry == address) hit = &stub;
    if (!hit) return;  // the attach breakpoint, or one of the program's own: handled as is
    ++stops;
    if (!killed && reached()) {
        killed = true;
        TerminateProcess(process, 9);
        return;
    }
    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
    CONTEXT context;
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    if (thread && GetThreadContext(thread, &context)) {
        context.Eax = hit->eax;
        context.Eip = reinterpret_cast<DWORD>(hit->entry) + 5;
        SetThreadContext(thread, &context);
    }
    if (thread) CloseHandle(thread);
    *continueStatus = DBG_CONTINUE;
}

void RunStopper::Debug(DWORD processId) {
    if (!DebugActiveProcess(processId)) {
        problem = "cannot debug the program (error " + std::to_string(GetLastError()) + ")";
        SetEvent(ready);
        SetEvent(ended);
        return;
    }
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    bool armed = false;
    for (;;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, 600000)) break;
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                if (event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                    if (!armed) {  // the attach breakpoint: the program is whole and still
                        armed = ArmBreakpoints(process);
                        SetEvent(ready);
                        if (!armed) TerminateProcess(process, 9);
                    } else {
                        OnBreakpoint(process, event.dwThreadId, event, &continueStatus);
                    }
                } else {
                    continueStatus = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            default:
                break;
        }
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
    if (process) CloseHandle(process);
    SetEvent(ready);
    SetEvent(ended);
}
