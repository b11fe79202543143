// The setup program's side of the checksum table.
#include "payload_check.h"

#include "../common/file_digest.h"
#include "../common/resource_names.h"

namespace {

// Windows up to 7 also runs on x86 processors without SSE2: the program is built for them,
// and hashes with SSE2 code only where the processor has it.
auto ChooseDigest() -> uint64_t (*)(const void*, size_t) {
#ifdef FILE_DIGEST_HAS_SSE2_FORM
    if (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) return FileDigestSse2;
#endif
    return FileDigest;
}

}  // namespace

PayloadCheck::PayloadCheck(HMODULE owner)
    : module(owner),
      digest(ChooseDigest()),
      resource(owner, kChecksumTableResourceName, kDataResourceType),
      present(false),
      table() {}

bool PayloadCheck::Load(uint32_t fileCount) {
    if (resource.status == ModuleResource::Missing) return true;
    if (resource.status != ModuleResource::Ready) return false;
    if (ReadChecksumTable(resource.bytes, resource.size, fileCount, &table) != ChecksumTableStatus::Sound)
        return false;
    // A damaged description would install good bytes under wrong names, or cut the payload
    // in the wrong places; a damaged uninstaller would be installed as uninst.exe.
    if (!ResourceMatches(kDescriptionResourceName, kDataResourceType, table.carried.description) ||
        !ResourceMatches(MAKEINTRESOURCEA(kUninstallerResourceId), kUninstallerResourceType,
                         table.carried.uninstaller))
        return false;
    present = true;
    return true;
}

bool PayloadCheck::ResourceMatches(const char* name, const char* type, uint64_t expected) const {
    ModuleResource carried(module, name, type);
    return carried.status == ModuleResource::Ready && digest(carried.bytes, carried.size) == expected;
}

bool PayloadCheck::Matches(uint32_t index, const void* bytes, DWORD size) const {
    if (!present) return true;
    return index < table.count && digest(bytes, size) == FileDigestAt(table, index);
}

Progress::Progress() : value(0), wanted(UINT64_MAX), event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

Progress::~Progress() {
    if (event) CloseHandle(event);
}

void Progress::Advance(uint64_t reached) {
    value.store(reached);
    if (reached >= wanted.load()) {
        wanted.store(UINT64_MAX);
        SetEvent(event);
    }
}

bool Progress::WaitFor(uint64_t target, const std::atomic<uint32_t>& giveUp) {
    for (;;) {
        if (value.load() >= target) return true;
        if (giveUp.load()) return false;
        // Named before the value is looked at again: whichever of the two threads comes
        // second sees the other's store (both are sequentially consistent).
        wanted.store(target);
        if (value.load() >= target || giveUp.load()) {
            wanted.store(UINT64_MAX);
            continue;
        }
        WaitForSingleObject(event, INFINITE);  // set by Advance, or by Wake when giving up
    }
}

PayloadChecker::PayloadChecker(const FileCheck& fileCheck, const TList<FileEntry>& fileList,
                               const unsigned char* bytes, DWORD size)
    : check(fileCheck), files(fileList), payload(bytes), payloadSize(size), stop(0), done(0), thread(nullptr) {
    if (check.Present() && checked.Ready() && written.Ready()) thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

PayloadChecker::~PayloadChecker() {
    if (!thread) return;
    stop.store(1);
    written.Wake();
    WaitForSingleObject(thread, INFINITE);  // it stops within the file it is hashing
    CloseHandle(thread);
}

DWORD WINAPI PayloadChecker::Run(void* self) {
    static_cast<PayloadChecker*>(self)->CheckAll();
    return 0;
}

void PayloadChecker::CheckAll() {
    uint64_t offset = 0;
    uint32_t index = 0;
    for (auto* node = files.First(); node && !stop.load(); node = node->next, ++index) {
        const DWORD size = node->value.size;
        // Far ahead of the writer: wait until it is halfway there, so that it wakes this
        // thread once per half lead rather than once per file.
        if (offset > written.Value() + kLead && !written.WaitFor(offset - kLead / 2, stop)) break;
        if (size > payloadSize - offset || !check.Matches(index, payload + offset, size)) break;
        offset += size;
        checked.Advance(index + 1);
    }
    done.store(1);
    checked.Wake();
}

bool PayloadChecker::Matches(uint32_t index, const void* bytes, DWORD size) {
    if (!check.Present()) return true;
    if (!thread) return check.Matches(index, bytes, size);
    checked.WaitFor(index + 1, done);
    return checked.Value() > index;
}
