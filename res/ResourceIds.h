// Resource and control ids of the program.
#pragma once

namespace quorvel::res {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_TONE_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDM_ABOUTBOX = 0x0010;

// The dialog-box command ids 1 and 2 (Windows' IDOK and IDCANCEL). windows.h defines
// those two names as macros, so the program's own constants carry names no macro takes.
inline constexpr int ID_OK = 1;
inline constexpr int ID_CANCEL = 2;

inline constexpr int IDC_WAVEFORM = 1000;
inline constexpr int IDC_LEVEL = 1001;
inline constexpr int IDC_SAMPLE_RATE = 1002;
inline constexpr int IDC_PAN = 1003;
inline constexpr int IDC_SHOW_WAVEFORM = 1004;
inline constexpr int IDC_SHOW_LEVEL = 1005;
inline constexpr int IDC_SHOW_CHANNEL_FREQ = 1006;
inline constexpr int IDC_SHOW_PAN = 1007;
inline constexpr int IDC_CHANGE_MODE = 1008;
inline constexpr int IDC_CYCLIC = 1009;
inline constexpr int IDC_DIP_LEVEL = 1010;
inline constexpr int IDC_FREQ_FROM = 1011;
inline constexpr int IDC_FREQ_TO = 1012;
inline constexpr int IDC_DURATION = 1013;
inline constexpr int IDC_DIPS = 1014;
inline constexpr int IDC_DIP_SPACING = 1015;
inline constexpr int IDC_DIP_WIDTH = 1016;
inline constexpr int IDC_STEP_BY_TIME = 1017;
inline constexpr int IDC_STEP_BY_FREQ = 1018;
inline constexpr int IDC_STEP_TIME = 1019;
inline constexpr int IDC_STEP_FREQ = 1020;
inline constexpr int IDC_SHOW_RATE = 1021;
inline constexpr int IDC_MAIL_LINK = 1022;
inline constexpr int IDC_WEB_LINK = 1023;

}  // namespace quorvel::res
