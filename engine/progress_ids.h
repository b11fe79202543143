/* Ids of the progress dialog (DIALOG 101), shared by the code and the resource script. */
#pragma once

#define IDD_PROGRESS 101
#define IDC_PROGRESS 1010
