// A VS_VERSIONINFO is a tree of blocks: each a 16-bit length, a 16-bit value length, a type
// (1 text, 0 binary), a UTF-16 key, padding to 4 bytes, the value, then its children, each
// on a 4-byte boundary.
#include "version_resource.h"

#include <cstdint>
#include <vector>

#include "resource_names.h"
#include "text_encoding.h"

namespace {

const char kDescriptionPrefix[] = "Installation de ";
const uint32_t kTranslation = kVersionLanguage | static_cast<uint32_t>(kVersionCodePage) << 16;

void Append16(std::string* out, uint32_t value) {
    *out += static_cast<char>(value & 0xFF);
    *out += static_cast<char>((value >> 8) & 0xFF);
}
void Append32(std::string* out, uint32_t value) {
    Append16(out, value & 0xFFFF);
    Append16(out, value >> 16);
}
void AppendUtf16(std::string* out, const std::u16string& text) {
    for (char16_t unit : text) Append16(out, unit);
    Append16(out, 0);
}
void PadTo4(std::string* out) {
    while (out->size() % 4) *out += '\0';
}

// One block; `valueLength` counts bytes for binary values and characters for text.
std::string Block(const char* key, const std::string& value, uint32_t valueLength, bool text,
                  const std::vector<std::string>& children) {
    std::string block(6, '\0');
    AppendUtf16(&block, Windows1252ToUtf16(key));
    PadTo4(&block);
    block += value;
    for (const std::string& child : children) {
        PadTo4(&block);
        block += child;
    }
    block[0] = static_cast<char>(block.size() & 0xFF);
    block[1] = static_cast<char>(block.size() >> 8);
    block[2] = static_cast<char>(valueLength & 0xFF);
    block[3] = static_cast<char>(valueLength >> 8);
    block[4] = text ? 1 : 0;
    return block;
}

std::string TextValue(const char* key, const std::string& windows1252) {
    std::string value;
    std::u16string units = Windows1252ToUtf16(windows1252);
    AppendUtf16(&value, units);
    return Block(key, value, static_cast<uint32_t>(units.size() + 1), true, {});
}

// VS_FIXEDFILEINFO: signature, structure version, file and product versions, flags mask,
// flags, NT 32-bit Windows, an application, no subtype, no date.
std::string FixedInfo(const uint16_t parts[4]) {
    std::string fixed;
    uint32_t high = static_cast<uint32_t>(parts[0]) << 16 | parts[1];
    uint32_t low = static_cast<uint32_t>(parts[2]) << 16 | parts[3];
    for (uint32_t word : {0xFEEF04BDu, 0x00010000u, high, low, high, low, 0x3Fu, 0u, 0x00040004u,
                          1u, 0u, 0u, 0u})
        Append32(&fixed, word);
    return fixed;
}

}  // namespace

std::string ComposeVersionResource(const std::string& displayName, const PublisherInfo& info) {
    std::vector<std::string> strings;
    if (!info.publisher.empty()) strings.push_back(TextValue("CompanyName", info.publisher));
    strings.push_back(TextValue("FileDescription", kDescriptionPrefix + displayName));
    if (!info.version.empty()) strings.push_back(TextValue("FileVersion", info.version));
    if (!info.copyright.empty()) strings.push_back(TextValue("LegalCopyright", info.copyright));
    strings.push_back(TextValue("ProductName", displayName));
    if (!info.version.empty()) strings.push_back(TextValue("ProductVersion", info.version));

    std::string table = Block(kVersionStringTable, "", 0, true, strings);
    std::string stringInfo = Block("StringFileInfo", "", 0, true, {table});
    std::string translation;
    Append32(&translation, kTranslation);
    std::string var = Block("Translation", translation, 4, false, {});
    std::string varInfo = Block("VarFileInfo", "", 0, true, {var});
    std::string fixed = FixedInfo(info.versionParts);
    return Block("VS_VERSION_INFO", fixed, static_cast<uint32_t>(fixed.size()), false,
                 {stringInfo, varInfo});
}
