// Ends a running program at a chosen moment of its work, exactly there whatever the
// machine's speed: the test becomes the program's debugger, holds the whole program still
// at each system call that changes files or the registry, looks at the disk and the
// registry while it stands, and ends it at the first stop where the moment has come.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The system calls of ntdll.dll the stopper holds the program at.
extern const std::vector<const char*> kEveryChange;  // files, folders and the registry
extern const std::vector<const char*> kFileCreations;  // a file or folder made or renamed

class RunStopper {
public:
    // Attaches to the running process `processId`; a program still running when the
    // stopper goes is ended then. `reached` is asked on the stopper's
    // own thread while the program stands still before each watched call; it must not use
    // GoogleTest's assertions.
    // Fewer watched calls make fewer stops: `calls` is one of the two sets above.
    RunStopper(DWORD processId, std::function<bool()> reached,
               const std::vector<const char*>& calls = kEveryChange);
    ~RunStopper();
    RunStopper(const RunStopper&) = delete;
    RunStopper& operator=(const RunStopper&) = delete;

    // Empty once the program is held at every watched call; otherwise why it is not.
    std::string Problem() const;
    // Waits until the program has ended, running `aside` every few tenths of a second (to
    // answer the boxes it shows). True when it ended in time.
    bool WaitForEnd(DWORD timeoutMs, const std::function<void()>& aside);
    // The program was ended at the moment `reached` first held, before the call it was
    // about to make.
    bool KilledAtThePoint() const { return killed; }
    // The watched calls the program made before it was ended (or it ended).
    long Stops() const { return stops; }

private:
    void Debug(DWORD processId);
    bool ArmBreakpoints(HANDLE process);
    void OnBreakpoint(HANDLE process, DWORD threadId, DEBUG_EVENT& event, DWORD* continueStatus);

    // A watched system call's entry in the program, and what its first instruction
    // (`mov eax, imm32`) puts in eax: the stopper carries it out at each stop.
    struct Stub {
        BYTE* entry;
        DWORD eax;
    };
    std::vector<Stub> stubs;  // the stopper's thread only
    const std::vector<const char*>& watchedCalls;
    std::function<bool()> reached;
    HANDLE target;  // the program, for ending it from the test's thread
    HANDLE ready;  // set by the stopper's thread once armed (or failed)
    HANDLE ended;  // set by the stopper's thread when the program has ended
    // Written by the stopper's thread before `ready` is set, read by the test's thread after.
    std::string problem;
    std::atomic<bool> killed{false};
    std::atomic<long> stops{0};
    std::thread thread;
};
