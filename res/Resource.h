#pragma once
// Resource numbers: templates, strings, icons, controls and commands.

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_PINVANE_DIALOG = 102;
constexpr int IDD_PIN_FUNCTIONS = 103;

// Strings.
constexpr int IDS_ABOUTBOX = 101;

// Icon group: the program's icon.
constexpr int IDR_MAINFRAME = 128;

// Controls of the main dialog: four blocks of eight pin check boxes, then the buttons and the list.
constexpr int IDC_GPIOL_DATA0 = 1000;
constexpr int IDC_GPIOL_DIR0 = 1008;
constexpr int IDC_GPIOH_DATA0 = 1016;
constexpr int IDC_GPIOH_DIR0 = 1024;
constexpr int IDC_OPEN_BUTTON = 1037;
constexpr int IDC_CLOSE_BUTTON = 1038;
constexpr int IDC_DEVICE_COMBO = 1039;
// The line under the list that says when no device is attached.
constexpr int IDC_DEVICE_STATUS = 1040;
// The two pin groups' frames, whose titles name the port's pins when the port is not the template's.
constexpr int IDC_GPIOL_GROUP = 1041;
constexpr int IDC_GPIOH_GROUP = 1042;
// The Pin functions view's text.
constexpr int IDC_PIN_FUNCTIONS_TEXT = 1043;
constexpr int IDC_STATIC = -1;

// The About item's system command.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
// The window menu's "Rescan devices" item (also F5).
constexpr unsigned IDM_RESCAN = 0x0020;
// The window menu's "Pin functions" item: what the EEPROM does to the pins, read only.
constexpr unsigned IDM_PIN_FUNCTIONS = 0x0030;

// The dialog commands that Enter and Esc raise.
constexpr int IDOK_COMMAND = 1;
constexpr int IDCANCEL_COMMAND = 2;
