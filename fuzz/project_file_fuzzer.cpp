// Feeds arbitrary text to the packer's reader of project files, with "-D" values after a
// line "--" when there is one, and each accepted Exclude pattern to the matcher. An
// accepted project must hold terminated texts, a source per File/Folder line and no empty
// pattern; a refusal is a PackError; the matcher must end on any pattern.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exclusions.h"
#include "project_file.h"

namespace {

std::vector<KeyOverride> Overrides(const std::string& text) {
    std::vector<KeyOverride> overrides;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0)
            overrides.push_back({line.substr(0, equals), line.substr(equals + 1), "-D " + line});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return overrides;
}

void CheckTerminated(const char (&slot)[kPathSize]) {
    if (!std::memchr(slot, '\0', kPathSize)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find("\n--\n");
    const std::string text = input.substr(0, cut);
    const std::vector<KeyOverride> overrides =
        cut == std::string::npos ? std::vector<KeyOverride>() : Overrides(input.substr(cut + 4));
    PackProject project;
    try {
        project = ParseProjectText(text, "fuzz.project", overrides);
    } catch (const PackError&) {
        return 0;
    }
    const SetupDescription& d = project.description;
    for (const auto* slot : {&d.AppName, &d.DisplayName, &d.BaseFolder, &d.SubFolder, &d.GroupName,
                             &d.ExtraString})
        CheckTerminated(*slot);
    if (project.sources.empty()) __builtin_trap();
    for (const SourceLine& line : project.sources)
        if (line.source.empty() || line.where.empty()) __builtin_trap();
    for (const ExcludeLine& line : project.excludes)
        if (line.pattern.empty()) __builtin_trap();
    Exclusions exclusions(project.excludes);
    exclusions.Excludes(text.substr(0, 300), text.substr(0, 40));
    if (exclusions.Unused().size() > project.excludes.size()) __builtin_trap();
    return 0;
}
