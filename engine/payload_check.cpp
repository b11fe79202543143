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
