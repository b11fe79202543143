// The output is built under a temporary name in the output's folder and renamed only when
// complete, so a refused or failed pack never leaves a half-made setup.exe.
#include "setup_writer.h"

#include <windows.h>

#include "handles.h"
#include "setup_description_format.h"

namespace {

const char kStubType[] = "RT_EXECUTABLE";
const int kStubResource = 300;  // packer.rc: the built setup.exe

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Deletes the temporary output unless the pack got as far as renaming it.
class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& output);
    ~TemporaryOutput() {
        if (!path.empty()) DeleteFileA(path.c_str());
    }
    const std::string& Path() const { return path; }
    void MoveTo(const std::string& output);

private:
    std::string path;
};

TemporaryOutput::TemporaryOutput(const std::string& output) {
    char full[MAX_PATH];
    char* namePart = nullptr;
    DWORD length = GetFullPathNameA(output.c_str(), sizeof full, full, &namePart);
    if (length == 0 || length >= sizeof full || !namePart)
        throw PackError("cannot write the output " + Quoted(output));
    std::string folder(full, namePart - full);
    char temporary[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "pak", 0, temporary))
        throw PackError("cannot write the output " + Quoted(output) + ": its folder is not writable");
    path = temporary;
}

void TemporaryOutput::MoveTo(const std::string& output) {
    if (!MoveFileExA(path.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING))
        throw PackError("cannot write the output " + Quoted(output));
    path.clear();
}

void WriteStub(const std::string& path, const std::string& output) {
    HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(kStubResource), kStubType);
    HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
    const void* stub = loaded ? LockResource(loaded) : nullptr;
    if (!stub) throw PackError("the packer is damaged: it carries no setup program");
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD size = SizeofResource(nullptr, info), written = 0;
    if (!file.Valid() || !WriteFile(file.Get(), stub, size, &written, nullptr) || written != size)
        throw PackError("cannot write the output " + Quoted(output));
}

bool AppendToString(void* context, const void* bytes, size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
    return true;
}

std::string ComposeDescription(const SetupDescription& description,
                               const std::vector<PackedFile>& files) {
    TList<FileEntry> rows;
    for (const PackedFile& file : files) {
        FileEntry row = {};
        file.name.copy(row.name, kPathSize - 1);
        file.folder.copy(row.folder, kPathSize - 1);
        row.size = file.size;
        rows.Append(&row);
    }
    std::string bytes;
    WriteSetupDescriptionTo(description, rows, AppendToString, &bytes);
    return bytes;
}

// The payload in one block of its own: a 32-bit std::string cannot hold a gigabyte.
class PayloadBuffer {
public:
    explicit PayloadBuffer(uint64_t size);
    ~PayloadBuffer() { Release(); }
    PayloadBuffer(const PayloadBuffer&) = delete;
    PayloadBuffer& operator=(const PayloadBuffer&) = delete;
    char* Data() { return bytes ? bytes : &none; }  // non-null even when empty
    DWORD Size() const { return size; }
    void Release();

private:
    char* bytes = nullptr;
    DWORD size;
    char none = 0;
};

PayloadBuffer::PayloadBuffer(uint64_t total) : size(static_cast<DWORD>(total)) {
    if (total > 0xFFFFFFFFu) throw PackError("the payload is too large");
    if (size) bytes = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    if (size && !bytes)
        throw PackError("not enough memory for a payload of " + std::to_string(total) + " bytes");
}

void PayloadBuffer::Release() {
    if (bytes) VirtualFree(bytes, 0, MEM_RELEASE);
    bytes = nullptr;
}

// Reads one source file to `target`; it must still have the size it had when checked.
void ReadFileBytes(const PackedFile& file, char* target) {
    FileHandle source(CreateFileA(file.source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.Valid()) throw PackError("cannot read the source file " + Quoted(file.source));
    DWORD read = 0;
    char extra;
    if ((file.size && !ReadFile(source.Get(), target, file.size, &read, nullptr)) ||
        read != file.size || !ReadFile(source.Get(), &extra, 1, &read, nullptr) || read != 0)
        throw PackError("the source file " + Quoted(file.source) + " changed while it was packed");
}

void FillPayload(const std::vector<PackedFile>& files, PayloadBuffer* payload) {
    DWORD offset = 0;
    for (const PackedFile& file : files) {
        ReadFileBytes(file, payload->Data() + offset);
        offset += file.size;
    }
}

uint64_t PayloadSize(const std::vector<PackedFile>& files) {
    uint64_t total = 0;
    for (const PackedFile& file : files) total += file.size;
    return total;
}

// UpdateResourceA copies the bytes, so the payload is released before the commit.
void AddResources(const std::string& path, const std::string& description, PayloadBuffer* payload,
                  const std::string& output) {
    HANDLE update = BeginUpdateResourceA(path.c_str(), FALSE);
    if (!update) throw PackError("cannot write the output " + Quoted(output));
    const WORD neutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    DWORD payloadSize = payload->Size();
    bool added = UpdateResourceA(update, "RT_DATA", "5001", neutral,
                                 const_cast<char*>(description.data()), description.size()) &&
                 UpdateResourceA(update, "RT_DATA", "5000", neutral, payload->Data(), payloadSize);
    payload->Release();
    if (!added) {
        EndUpdateResourceA(update, TRUE);
        throw PackError("not enough memory to add a payload of " + std::to_string(payloadSize) +
                        " bytes");
    }
    if (!EndUpdateResourceA(update, FALSE))
        throw PackError("cannot write the output " + Quoted(output));
}

uint64_t FileSizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) return 0;
    return (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
}

}  // namespace

uint64_t WriteSetupProgram(const SetupDescription& description,
                           const std::vector<PackedFile>& files, const std::string& output) {
    TemporaryOutput temporary(output);
    WriteStub(temporary.Path(), output);
    PayloadBuffer payload(PayloadSize(files));
    FillPayload(files, &payload);
    AddResources(temporary.Path(), ComposeDescription(description, files), &payload, output);
    uint64_t size = FileSizeOf(temporary.Path());
    temporary.MoveTo(output);
    return size;
}
