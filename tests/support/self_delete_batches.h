// The uninstallers' self-removal batch files in the temporary folder ("ds1" and five
// hexadecimal digits): while one is there, an earlier removal is still ending.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::string TempFolderPath();  // the user's temporary folder, with its final backslash
std::vector<std::string> SelfDeleteBatches();
// True once no self-removal batch file is left: every earlier removal has ended.
bool WaitForNoSelfDeleteBatch(DWORD timeoutMs = 60000);
