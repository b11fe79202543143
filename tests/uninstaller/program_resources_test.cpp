// The application manifest of both built programs, read out of the files and parsed as
// XML (the system's XML parser, namespaces included): elevation, the supported systems, the
// common-controls dependency and system DPI awareness, each element where Windows looks
// for it; and their
// version resources, read through the system's version API.
#include <gtest/gtest.h>

#include <windows.h>

#include <msxml2.h>

#include <string>
#include <vector>

#include "processes.h"
#include "resource_reader.h"
#include "temp_folder.h"

namespace {

// Not in the import libraries of the cross toolchain.
const CLSID kDomDocument30 = {0xf5078f32, 0xc551, 0x11d3, {0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21}};
// Passed with kDomDocument30 to CoCreateInstance, so document receives this interface directly.
const IID kIXMLDOMDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// Compared as a whole vector against the supportedOS Ids in document order, so the manifest must
// list exactly these, in this order.
const char* const kSupportedSystems[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
};

// UTF-8 never needs more UTF-16 units than it has bytes, so size+1 suffices; the result is trimmed
// of the terminator the conversion counts.
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0],
                                    static_cast<int>(wide.size())) - 1);
    return wide;
}

// A null text gives an empty string; output is limited to the fixed 1024-byte buffer.
std::string Narrow(const wchar_t* text) {
    char narrow[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text ? text : L"", -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// Resource type 24, id 1 of the file, as the loader finds it.
std::string ManifestOf(const std::string& exe) {
    // An empty result is what the test treats as a missing manifest.
    std::string bytes;
    ReadResource(exe, MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), &bytes);
    return bytes;
}

// One parsed manifest, queried with XPath under the three namespaces it uses.
class ParsedManifest {
public:
    explicit ParsedManifest(const std::string& xml) {
        // COM is initialised for every object and balanced in the destructor, even when creation
        // fails; then document stays null and parsed false, so callers check Parsed() before any
        // query.
        CoInitialize(nullptr);
        if (FAILED(CoCreateInstance(kDomDocument30, nullptr, CLSCTX_INPROC_SERVER, kIXMLDOMDocument2,
                                    reinterpret_cast<void**>(&document))))
            return;
        VARIANT_BOOL loaded = VARIANT_FALSE;
        BSTR text = SysAllocString(Wide(xml).c_str());
        // Synchronous loading makes loadXML finish parsing before it returns, so loaded is final.
        document->put_async(VARIANT_FALSE);
        document->loadXML(text, &loaded);
        SysFreeString(text);
        parsed = loaded == VARIANT_TRUE;
        // MSXML 3.0 evaluates selectNodes as XSLPattern by default; XPath is needed for the
        // namespace prefixes a, s, c and w that every query path uses.
        SetProperty(L"SelectionLanguage", L"XPath");
        SetProperty(L"SelectionNamespaces",
                    L"xmlns:a='urn:schemas-microsoft-com:asm.v1' "
                    L"xmlns:s='urn:schemas-microsoft-com:asm.v3' "
                    L"xmlns:c='urn:schemas-microsoft-com:compatibility.v1' "
                    L"xmlns:w='http://schemas.microsoft.com/SMI/2005/WindowsSettings'");
    }
    ~ParsedManifest() {
        if (document) document->Release();
        CoUninitialize();
    }
    // A copy would release the document and uninitialise COM twice.
    ParsedManifest(const ParsedManifest&) = delete;
    ParsedManifest& operator=(const ParsedManifest&) = delete;

    bool Parsed() const { return parsed; }

    // The attribute of every node the path selects, in document order.
    std::vector<std::string> Attributes(const wchar_t* path, const wchar_t* attribute) const {
        // A selected node that is not an element or lacks the attribute contributes "(none)", so
        // the vector keeps one entry per node and a count mismatch shows in the comparison.
        return Collect(path, [attribute](IXMLDOMNode* node) { return AttributeOf(node, attribute); });
    }
    // The text of every node the path selects, in document order.
    std::vector<std::string> Texts(const wchar_t* path) const { return Collect(path, TextOf); }

private:
    template <typename Read>
    std::vector<std::string> Collect(const wchar_t* path, Read read) const {
        // Empty when the query fails or selects nothing.
        std::vector<std::string> values;
        IXMLDOMNodeList* nodes = nullptr;
        BSTR query = SysAllocString(path);
        if (SUCCEEDED(document->selectNodes(query, &nodes)) && nodes) {
            IXMLDOMNode* node = nullptr;
            // nextNode returns S_FALSE with a null node at the end of the list; each node is
            // released once its value is read.
            while (nodes->nextNode(&node) == S_OK && node) {
                values.push_back(read(node));
                node->Release();
            }
            nodes->Release();
        }
        SysFreeString(query);
        return values;
    }
    // "(none)" unless get_text returns S_OK; SysFreeString accepts the null left behind on
    // failure.
    static std::string TextOf(IXMLDOMNode* node) {
        BSTR text = nullptr;
        std::string value = "(none)";
        if (node->get_text(&text) == S_OK) value = Narrow(text);
        SysFreeString(text);
        return value;
    }
    // The BSTR inside the VARIANT is freed by VariantClear; the property name is freed separately.
    void SetProperty(const wchar_t* name, const wchar_t* value) {
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_BSTR;
        variant.bstrVal = SysAllocString(value);
        BSTR property = SysAllocString(name);
        document->setProperty(property, variant);
        SysFreeString(property);
        VariantClear(&variant);
    }
    static std::string AttributeOf(IXMLDOMNode* node, const wchar_t* attribute) {
        IXMLDOMElement* element = nullptr;
        std::string value = "(none)";
        if (FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))))
            return value;
        VARIANT variant;
        VariantInit(&variant);
        BSTR name = SysAllocString(attribute);
        // An absent attribute returns S_FALSE with a null variant, so only a string value replaces
        // "(none)".
        if (element->getAttribute(name, &variant) == S_OK && variant.vt == VT_BSTR)
            value = Narrow(variant.bstrVal);
        SysFreeString(name);
        VariantClear(&variant);
        element->Release();
        return value;
    }

    IXMLDOMDocument2* document = nullptr;
    bool parsed = false;
};

// The parameter is the file name of a built program, resolved by BuiltProgram.
class ShippedProgram : public testing::TestWithParam<const char*> {};

TEST_P(ShippedProgram, AsksForElevationNamesTheSupportedSystemsKeepsCommonControlsIsDpiAware) {
    const std::string exe = BuiltProgram(GetParam());
    const std::string xml = ManifestOf(exe);
    ASSERT_FALSE(xml.empty()) << exe;
    ParsedManifest manifest(xml);
    ASSERT_TRUE(manifest.Parsed());

    using Values = std::vector<std::string>;
    // Each expectation compares a whole vector, so a missing or repeated element fails as well as
    // a wrong value.
    EXPECT_EQ(Values{"requireAdministrator"},
              manifest.Attributes(L"/a:assembly/s:trustInfo/s:security/s:requestedPrivileges/"
                                  L"s:requestedExecutionLevel", L"level"));
    EXPECT_EQ(Values{"false"},
              manifest.Attributes(L"/a:assembly/s:trustInfo/s:security/s:requestedPrivileges/"
                                  L"s:requestedExecutionLevel", L"uiAccess"));
    EXPECT_EQ(Values(std::begin(kSupportedSystems), std::end(kSupportedSystems)),
              manifest.Attributes(L"/a:assembly/c:compatibility/c:application/c:supportedOS", L"Id"));

    // The common-controls dependency's identity; each attribute below must match exactly.
    const wchar_t* controls = L"/a:assembly/a:dependency/a:dependentAssembly/a:assemblyIdentity";
    EXPECT_EQ(Values{"Microsoft.Windows.Common-Controls"}, manifest.Attributes(controls, L"name"));
    EXPECT_EQ(Values{"6.0.0.0"}, manifest.Attributes(controls, L"version"));
    EXPECT_EQ(Values{"win32"}, manifest.Attributes(controls, L"type"));
    EXPECT_EQ(Values{"X86"}, manifest.Attributes(controls, L"processorArchitecture"));
    EXPECT_EQ(Values{"6595b64144ccf1df"}, manifest.Attributes(controls, L"publicKeyToken"));
    EXPECT_EQ(Values{"*"}, manifest.Attributes(controls, L"language"));
    // The assembly's own identity, distinct from the dependency's identity under a:dependency.
    EXPECT_EQ(Values{"1.0.0.0"}, manifest.Attributes(L"/a:assembly/a:assemblyIdentity", L"version"));
    // System DPI aware: drawn at the system's scale, never stretched as a bitmap.
    EXPECT_EQ(Values{"true"},
              manifest.Texts(L"/a:assembly/s:application/s:windowsSettings/w:dpiAware"));
}

// The loader's own reading of the same manifest: an activation context is made from it.
TEST_P(ShippedProgram, TheLoaderAcceptsIt) {
    const std::string exe = BuiltProgram(GetParam());
    // Zeroed so every optional field is unused; only the resource-name flag is set, pointing the
    // loader at manifest resource 1 of the file.
    ACTCTXA context;
    ZeroMemory(&context, sizeof context);
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = exe.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(1);
    // INVALID_HANDLE_VALUE means the loader rejected the manifest; GetLastError is printed with
    // the failure.
    HANDLE made = CreateActCtxA(&context);
    EXPECT_NE(INVALID_HANDLE_VALUE, made) << GetLastError();
    if (made != INVALID_HANDLE_VALUE) ReleaseActCtx(made);
}

// A bare program is not anonymous either: the project's version, in French (040C, 1252).
TEST_P(ShippedProgram, CarriesTheProjectsVersionResource) {
    const std::string exe = BuiltProgram(GetParam());
    DWORD ignored = 0;
    // GetFileVersionInfoSizeA returns 0 when the file has no version resource, so the empty buffer
    // fails the next assertion.
    std::string info(GetFileVersionInfoSizeA(exe.c_str(), &ignored), '\0');
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(info.size()), &info[0]));
    void* value = nullptr;
    UINT length = 0;
    // The root query "\\" yields the VS_FIXEDFILEINFO block.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    // MAKELONG(0, 1) puts 1 in the high word, so the MS word reads 1.0, and with a zero LS word
    // the version is 1.0.0.0.
    EXPECT_EQ(MAKELONG(0, 1), static_cast<LONG>(fixed->dwFileVersionMS));
    EXPECT_EQ(0u, fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(0, 1), static_cast<LONG>(fixed->dwProductVersionMS));
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(4u, length);
    // The language 0x040C is in the low word and the code page 1252 in the high word, matching the
    // string block 040C04E4, whose last four digits are 1252 in hex.
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(0x040C, 1252)), *static_cast<const DWORD*>(value));
    for (const char* name : {"ProductVersion", "FileVersion"}) {
        std::string query = std::string("\\StringFileInfo\\040C04E4\\") + name;
        ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), &value, &length)) << name;
        EXPECT_STREQ("1.0.0.0", static_cast<const char*>(value)) << name;
    }
    // OriginalFilename must equal the parameter itself, e.g. "uninst.exe".
    const std::string original = std::string("\\StringFileInfo\\040C04E4\\OriginalFilename");
    ASSERT_TRUE(VerQueryValueA(info.data(), original.c_str(), &value, &length));
    EXPECT_STREQ(GetParam(), static_cast<const char*>(value));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ShippedProgram, testing::Values("setup.exe", "uninst.exe"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain '.', so the part before the first dot is
                             // used: "setup.exe" becomes "setup".
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

}  // namespace
