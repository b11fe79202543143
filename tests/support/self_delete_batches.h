// The uninstallers' self-removal files, each in a folder of its own in the Windows folder's
// Temp ("ds1" and five hexadecimal digits, the files named after their folder): the copy of
// the uninstaller that finishes the removal (.exe), then the batch file that deletes that
// copy (.bat). While one of them is there, an earlier removal is still ending.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::string TempFolderPath();  // the user's temporary folder, with its final backslash
std::string SelfDeleteBatchParent();  // the Windows folder's Temp, with its final backslash
// The batch files still there, or where there is none yet, the finishing copies.
std::vector<std::string> SelfDeleteBatches();
// True once no self-removal batch file is left: every earlier removal has ended.
bool WaitForNoSelfDeleteBatch(DWORD timeoutMs = 60000);
