// The uninstallers' self-removal batch files, each in a folder of its own in the Windows
// folder's Temp ("ds1" and five hexadecimal digits, the file named after its folder):
// while one such folder is there, an earlier removal is still ending.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::string TempFolderPath();  // the user's temporary folder, with its final backslash
std::string SelfDeleteBatchParent();  // the Windows folder's Temp, with its final backslash
// The batch files still there.
std::vector<std::string> SelfDeleteBatches();
// True once no self-removal batch file is left: every earlier removal has ended.
bool WaitForNoSelfDeleteBatch(DWORD timeoutMs = 60000);
