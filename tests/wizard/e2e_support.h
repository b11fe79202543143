// What the end-to-end cases share: the built programs, the packer, and quitting a wizard.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "processes.h"
#include "temp_folder.h"
#include "wizard_driver.h"

extern const char kQuitQuestion[];

// What a test packs: the names, the folders, shortcuts or not, and the files, each taken
// from folder\source and installed into a sub-folder (empty: the installation folder).
struct PackedApp {
    std::string appName, displayName, baseFolder, subFolder, groupName;
    bool noShortcuts;
    std::vector<std::pair<std::string, std::string>> files;  // name, sub-folder
    bool folderFixed = false;  // "FolderEditable = non": the folder cannot be changed
    std::string version{};     // "Version = ...", when not empty
};

// Packs folder\setup.exe with the packer from the project file it writes; empty when
// packing failed. The files must already be in folder\source.
std::string PackSetup(const TempFolder& folder, const PackedApp& app);

// Cancel, the question answered Yes, and the process's end with code 0.
void QuitWithYes(const WizardDriver& wizard, SetupProcess* process);

// From the folder page on: all three shortcuts, through the tasks and the summary,
// "Installer", until the success page stands.
void InstallWithAllShortcuts(const WizardDriver& wizard);

// uninst.exe's question answered Yes, its success message checked and answered, and the
// process's end.
void RemoveWithYes(const std::string& displayName, SetupProcess* uninstall);

// A shell folder by its CSIDL (the all-users folders the installation writes to); empty
// when the shell has none.
std::string ShellFolder(int csidl);
