// A fresh folder under the Wine prefix's temporary folder, removed with its contents.
#pragma once

#include <string>
#include <vector>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& relative) const { return path + "\\" + relative; }

private:
    std::string path;
};

// Small file helpers for tests.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string* bytes);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
void DeleteTree(const std::string& path);
// The names in a folder (files and folders), sorted; empty for a missing folder.
std::vector<std::string> FolderEntries(const std::string& folder);
std::string ModulePath();
