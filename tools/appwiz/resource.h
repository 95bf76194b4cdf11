#pragma once

#define IDD_CREATE_SHORTCUT 100
#define IDC_LOCATION_LABEL 1001
#define IDC_LOCATION 1002
#define IDC_NAME_LABEL 1003
#define IDC_NAME 1004
// The location text exactly as it was received, shown on the name page.
#define IDC_RECEIVED 1005
