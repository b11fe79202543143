/* Control ids of the wizard dialog (DIALOG 100), shared by the code and the resource script. */
#pragma once

#define IDD_WIZARD 100
#define IDC_NEXT 1000
#define IDC_BACK 1001
#define IDC_PAGE 1002
#define IDI_SETUP 110
#define IDB_SIDE_IMAGE 200
#define IDB_HEADER_IMAGE 201
