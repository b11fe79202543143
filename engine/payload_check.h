// Whether the payload is still what the packer wrote: the checksum table, checked against
// the description and the uninstaller before any file is written, and against each file's
// bytes right before they are. A setup without a checksum table installs unchecked.
#pragma once

#include <windows.h>

#include <atomic>

#include "../common/checksum_table.h"
#include "../common/list.h"
#include "../common/module_resources.h"
#include "../common/records.h"

// Tells whether file `index` of the payload has the bytes the packer wrote.
class FileCheck {
public:
    // Whether there is anything to check against; without, every file matches unlooked.
    virtual bool Present() const = 0;
    virtual bool Matches(uint32_t index, const void* bytes, DWORD size) const = 0;

protected:
    ~FileCheck() = default;
};

class PayloadCheck : public FileCheck {
public:
    explicit PayloadCheck(HMODULE module);
    PayloadCheck(const PayloadCheck&) = delete;
    PayloadCheck& operator=(const PayloadCheck&) = delete;

    // False when the module has a table that cannot be trusted: unreadable, of another
    // format, not one digest for each of `fileCount` files, or made for another
    // description or another uninstaller than the module carries.
    bool Load(uint32_t fileCount);

    // Whether file `index`'s bytes are those the packer wrote; always true without a table.
    bool Matches(uint32_t index, const void* bytes, DWORD size) const override;
    // Whether there is a table to check against (after Load).
    bool Present() const override { return present; }

private:
    bool ResourceMatches(const char* name, const char* type, uint64_t expected) const;

    HMODULE module;
    uint64_t (*digest)(const void* bytes, size_t size);
    ModuleResource resource;
    bool present;
    ChecksumTable table;
};

// A count that one thread raises and another waits on. The waiter names the value it needs
// and the event is set only when that value is reached, so that a thread that keeps ahead
// costs the other no system call.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool Ready() const { return event != nullptr; }
    uint64_t Value() const { return value.load(); }
    void Advance(uint64_t reached);
    // Returns once the value is `target` or more (true), or once `giveUp` is set (false).
    bool WaitFor(uint64_t target, const std::atomic<uint32_t>& giveUp);
    void Wake() { SetEvent(event); }

private:
    std::atomic<uint64_t> value;
    std::atomic<uint64_t> wanted;
    HANDLE event;
};

// Checks the payload's files on a thread of its own, in table order, a little ahead of the
// thread that writes them: the writer then finds each file checked and does not pay for
// the hash. The checker stays at most kLead bytes past the end of the last file written,
// so that a file's bytes are still in memory when they are written, and stops at the
// first file that runs past the payload or does not match. Without a second thread, each
// file is checked when the writer asks.
class PayloadChecker {
public:
    static constexpr uint64_t kLead = 32u << 20;

    PayloadChecker(const FileCheck& check, const TList<FileEntry>& files,
                   const unsigned char* payload, DWORD payloadSize);
    ~PayloadChecker();  // stops the checker and waits for it
    PayloadChecker(const PayloadChecker&) = delete;
    PayloadChecker& operator=(const PayloadChecker&) = delete;

    // Whether file `index`, whose bytes are `bytes`, matches its digest; waits for the
    // checker when it is behind.
    bool Matches(uint32_t index, const void* bytes, DWORD size);
    // The writer has written every byte of the payload before `offset`.
    void Written(uint64_t offset) { written.Advance(offset); }

private:
    static DWORD WINAPI Run(void* self);
    void CheckAll();

    const FileCheck& check;
    const TList<FileEntry>& files;
    const unsigned char* payload;
    DWORD payloadSize;
    Progress checked;  // files checked sound, in table order
    Progress written;  // payload bytes written
    std::atomic<uint32_t> stop;
    std::atomic<uint32_t> done;  // the checker has ended: a file failed, or all are checked
    HANDLE thread;
};
