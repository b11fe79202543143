// Writing and reading the uninstall log's bytes; no Windows headers, so it also builds
// natively for sanitizers and fuzzing.
#include "uninstall_log.h"

#include <cstring>

#include "little_endian.h"
#include "text.h"

namespace {

// The item count as the reader understands it: 0 or below means none.
uint32_t UsableCount(uint32_t stored) {
    // The stored value is read as signed, so a count with its top bit set, such as 0xFFFFFFFF, is
    // taken as no items and cannot demand a huge read.
    return static_cast<int32_t>(stored) > 0 ? stored : 0;
}

}  // namespace

uint64_t UninstallLogSize(uint32_t count) {
    // The product is taken in 64 bits, so even a count of 0xFFFFFFFF cannot wrap; for example a
    // count of 3 needs kLogFixedSize plus 3 times sizeof(InstalledItem).
    return kLogFixedSize + static_cast<uint64_t>(sizeof(InstalledItem)) * count;
}

bool WriteUninstallLogTo(const UninstallLogNames& names, const TList<InstalledItem>& items,
                         LogSink sink, void* context) {
    unsigned char count[4];
    // The layout is both names, then this count, then each item's path slot and flag, then
    // ExtraString; ParseUninstallLog reads the same offsets.
    WriteLittleEndian32(count, static_cast<uint32_t>(items.Count()));
    if (!sink(context, names.AppName, kPathSize) || !sink(context, names.DisplayName, kPathSize) ||
        !sink(context, count, sizeof count))
        return false;
    for (auto* node = items.First(); node; node = items.Next(node)) {
        unsigned char flag[4];
        WriteLittleEndian32(flag, node->value.isFolder);
        if (!sink(context, node->value.path, kPathSize) || !sink(context, flag, sizeof flag))
            return false;
    }
    return sink(context, names.ExtraString, kPathSize);
}

bool ParseUninstallLog(const void* data, size_t size, UninstallLogNames* names,
                       TList<InstalledItem>* items) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!bytes || size < kLogFixedSize) return false;
    // The count sits right after the two name slots. Checking the total size before any record is
    // read means the loop below stays inside `size`.
    uint32_t count = UsableCount(ReadLittleEndian32(bytes + kLogNamesSize));
    if (UninstallLogSize(count) > size) return false;

    TList<InstalledItem> parsed;
    const unsigned char* record = bytes + kLogHeaderSize;
    for (uint32_t i = 0; i < count; ++i, record += sizeof(InstalledItem)) {
        InstalledItem item;
        CopySlot(item.path, kPathSize, reinterpret_cast<const char*>(record), kPathSize);
        item.isFolder = ReadLittleEndian32(record + kPathSize);
        // Items go into a local list first, so a failed Append leaves the caller's `names` and
        // `items` untouched.
        if (!parsed.Append(&item)) return false;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    CopySlot(names->AppName, kPathSize, text, kPathSize);
    CopySlot(names->DisplayName, kPathSize, text + kPathSize, kPathSize);
    // After the loop, `record` points just past the last item, which is where the closing slot
    // begins.
    CopySlot(names->ExtraString, kPathSize, reinterpret_cast<const char*>(record), kPathSize);

    // Hand the parsed nodes over whole, after everything has been read.
    items->Clear();
    items->TakeAllFrom(&parsed);
    return true;
}

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One name of a path, `length` characters from `name`.
bool IsPlainName(const char* name, size_t length) {
    // Refusing a trailing dot also rejects "." and "..".
    if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ') return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A backslash is not in this set because the caller splits on it before calling.
        if (c < 32 || std::strchr("/:*?\"<>|", c)) return false;
    }
    return true;  // "." and ".." end in a dot
}

}  // namespace

bool IsPlainLogPath(const char* path) {
    if (!path || !IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
    const size_t total = std::strlen(path);
    if (total >= kPathSize || total == 3) return false;  // a root is no item
    for (const char* name = path + 3;;) {
        // Two backslashes in a row, or one at the end, give an empty name, which IsPlainName
        // refuses.
        const char* end = std::strchr(name, '\\');
        const size_t length = end ? static_cast<size_t>(end - name) : std::strlen(name);
        if (!IsPlainName(name, length)) return false;
        if (!end) return true;
        name = end + 1;
    }
}
