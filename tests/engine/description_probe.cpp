// A setup program in miniature for the tests: runs LoadSetupDescription on its own
// resources and writes what CSetup holds, one "key=value" line each, to the file named by
// its argument. It also reads its whole payload, to show the resource can be mapped.
#include <windows.h>

#include <cstdio>

#include "engine/setup_description.h"
#include "model/setup_object.h"
#include "module_resources.h"
#include "resource_names.h"

namespace {

void WritePayloadSummary(FILE* out) {
    ModuleResource payload(nullptr, kPayloadResourceName, kDataResourceType);
    if (payload.status != ModuleResource::Ready) return;
    unsigned hash = 2166136261u;  // FNV-1a over every byte: each page is really read
    for (DWORD i = 0; i < payload.size; ++i) hash = (hash ^ payload.bytes[i]) * 16777619u;
    std::fprintf(out, "payload=%lu %08x\n", static_cast<unsigned long>(payload.size), hash);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    CSetup setup;
    int result = LoadSetupDescription(&setup);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 3;
    const SetupStringSlots& s = setup.SetupStrings;
    const SetupOptionWords& o = setup.SetupOptions;
    std::fprintf(out, "result=%d\nInstallDir=%s\nSetupDir=%s\nAppName=%s\nDisplayName=%s\n",
                 result, s.InstallDir, s.SetupDir, s.AppName, s.DisplayName);
    std::fprintf(out, "GroupName=%s\nExtraString=%s\n", s.GroupName, s.ExtraString);
    std::fprintf(out, "Options=%u %u %u %u %u %u\n", o.FolderEditable, o.NoShortcuts,
                 o.GroupEditable, o.ShowMenuChoices, o.SpareOption, o.DesktopShortcut);
    for (auto* node = setup.FileList.First(); node; node = setup.FileList.Next(node))
        std::fprintf(out, "File=%s|%s|%u\n", node->value.name, node->value.folder, node->value.size);
    WritePayloadSummary(out);
    std::fclose(out);
    return 0;
}
