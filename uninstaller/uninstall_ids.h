/* Ids of the uninstaller's removal dialog and icon, shared by the code and the resource script. */
#pragma once

#define IDD_UNINSTALL 100
#define IDI_UNINSTALL 101
#define IDC_DELETEDFILES 1000
