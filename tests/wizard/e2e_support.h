// What the end-to-end cases share: the built programs, the packer, and quitting a wizard.
#pragma once

#include <string>

#include "temp_folder.h"
#include "wizard_driver.h"

extern const char kQuitQuestion[];

// A program built beside this test (setup.exe, uninst.exe, packer.exe).
std::string BuiltProgram(const char* name);
bool ProgramBuilt(const char* name);

// Whether the built setup.exe holds a text (an engine message, a folder token): tells
// which parts of the other areas are built in yet.
bool SetupHolds(const std::string& text);

// Runs a program to its end; its exit code, or -1 when it could not run or did not end.
int RunToEnd(const std::string& program, const std::string& arguments);

// Packs folder\setup.exe from a project text with the packer; empty when packing failed.
std::string PackSetup(const TempFolder& folder, const std::string& projectText);

// Cancel, the question answered Yes, and the process's end with code 0.
void QuitWithYes(const WizardDriver& wizard, SetupProcess* process);
