#pragma once

// Control ids of the dialog templates, and the command of the About item. The templates, the
// dialogs and their tests name controls by these alone.

// Buttons that end a dialog: OK of the About box and of the window selection, Cancel of the
// window selection.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;

// Main dialog.
inline constexpr int IdExit = 1;
inline constexpr int IdStop = 3;
inline constexpr int IdStart = 4;
inline constexpr int IdCaptureFile = 1000;
inline constexpr int IdImageFile = 1002;
inline constexpr int IdImageComment = 1004;
inline constexpr int IdRemoteLocation = 1005;
inline constexpr int IdFtpLogin = 1006;
inline constexpr int IdFtpPassword = 1007;
inline constexpr int IdDisconnect = 1008;
inline constexpr int IdStatusLog = 1009;
inline constexpr int IdRate = 1010;
inline constexpr int IdCaptureInterval = 1011;
inline constexpr int IdAnimationFile = 1015;
inline constexpr int IdAnimationComment = 1017;
inline constexpr int IdSpan = 1018;
inline constexpr int IdFrameDelay = 1019;
inline constexpr int IdSkipMinutes = 1020;
inline constexpr int IdImageDepth = 1023;
inline constexpr int IdAnimationDepth = 1024;
inline constexpr int IdUploadList = 1030;
inline constexpr int IdCaptureEnabled = 1032;
inline constexpr int IdActivateWindow = 1033;
inline constexpr int IdBeep = 1034;
inline constexpr int IdActiveMode = 1039;
inline constexpr int IdPassiveMode = 1040;
inline constexpr int IdAutoStart = 1041;
inline constexpr int IdViaTempFile = 1042;
inline constexpr int IdTest = 1043;
inline constexpr int IdChangedPartOnly = 1044;
inline constexpr int IdPublishWebPage = 1045;
inline constexpr int IdPublicAddress = 1046;
// Beside the public address: opens the menu of what can be done with it.
inline constexpr int IdPublicAddressMenu = 1047;

// Window selection.
inline constexpr int IdWindowList = 1037;

// The system command of the About item of the main dialog's menu.
inline constexpr int IdmAboutBox = 16;
