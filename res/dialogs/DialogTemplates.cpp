#include "ControlIds.h"
#include "DialogTemplate.h"
#include "VersionRecord.h"

#include <array>

namespace {

using enum ControlKind;

constexpr ControlStyle EditStyle = Border | AutoHScroll | TabStop;
constexpr ControlStyle DepthListStyle = VScroll | Sort | TabStop;

// About box.
constexpr std::array aboutControls{
    ControlTemplate{StaticId, Icon, NoStyle, "", 11, 17, 20, 20, 128},
    ControlTemplate{StaticId, LText, NoPrefix, "Vellicor for Korvane", 40, 10, 119, 8},
    ControlTemplate{IdOk, DefPushButton, Group | TabStop, "OK", 178, 20, 50, 14},
    ControlTemplate{StaticId, LText, NoStyle, aboutVersionText, 40, 20, 42, 8},
};

// Main dialog. Labels stand before the control they name, group boxes before their first
// control; the grey rectangle separates the settings from the three buttons.
constexpr std::array mainControls{
    ControlTemplate{StaticId, LText, NoStyle, "Screen capture file:", 5, 14, 62, 8},
    ControlTemplate{IdCaptureFile, EditText, EditStyle, "", 69, 12, 126, 12},
    ControlTemplate{IdAutoStart, AutoCheckBox, TabStop, "Automatically start export at startup", 5,
                    38, 125, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, "Screen capture", 198, 1, 127, 61},
    ControlTemplate{IdCaptureEnabled, AutoCheckBox, TabStop, "Enable screen capture", 203, 12, 87,
                    10},
    ControlTemplate{StaticId, LText, NoStyle, "Interval:", 204, 27, 28, 8},
    ControlTemplate{IdCaptureInterval, EditText, EditStyle, "", 233, 25, 20, 12},
    ControlTemplate{StaticId, LText, NoStyle, "min", 255, 27, 14, 8},
    ControlTemplate{IdActivateWindow, AutoCheckBox, TabStop, "Activate window before capture", 204,
                    38, 116, 10},
    ControlTemplate{IdBeep, AutoCheckBox, TabStop, "Beep 3 seconds before capture", 204, 50, 115,
                    10},
    ControlTemplate{StaticId, GroupBox, NoStyle, "Image", 4, 63, 114, 84},
    ControlTemplate{StaticId, LText, NoStyle, "Export name:", 10, 74, 100, 8},
    ControlTemplate{IdImageFile, EditText, EditStyle, "", 10, 83, 100, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Color depth:", 10, 99, 42, 8},
    ControlTemplate{IdImageDepth, DropDownList, DepthListStyle, "", 54, 97, 60, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Comment:", 10, 110, 100, 8},
    ControlTemplate{IdImageComment, EditText, EditStyle, "", 10, 119, 100, 12},
    ControlTemplate{StaticId, GroupBox, NoStyle, "Animation", 122, 63, 204, 84},
    ControlTemplate{StaticId, LText, NoStyle, "Export name:", 128, 74, 98, 8},
    ControlTemplate{IdAnimationFile, EditText, EditStyle, "", 128, 83, 98, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Color depth:", 128, 99, 40, 8},
    ControlTemplate{IdAnimationDepth, DropDownList, DepthListStyle, "", 170, 97, 60, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Comment:", 128, 110, 98, 8},
    ControlTemplate{IdAnimationComment, EditText, EditStyle, "", 128, 119, 98, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Rate (min/s):", 254, 77, 42, 8},
    ControlTemplate{IdRate, EditText, EditStyle, "", 296, 76, 24, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Span (min):", 259, 90, 37, 8},
    ControlTemplate{IdSpan, EditText, EditStyle, "", 296, 89, 24, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Pause (1/100 s):", 242, 104, 54, 8},
    ControlTemplate{IdFrameDelay, EditText, EditStyle, "", 296, 102, 24, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Skip frames (min):", 238, 117, 58, 8},
    ControlTemplate{IdSkipMinutes, EditText, EditStyle, "", 296, 115, 24, 12},
    ControlTemplate{IdChangedPartOnly, AutoCheckBox, TabStop,
                    "Store only the changed part of each frame", 128, 134, 150, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, "FTP options", 4, 150, 322, 85},
    ControlTemplate{StaticId, LText, NoStyle, "Remote location:", 10, 159, 54, 8},
    ControlTemplate{IdRemoteLocation, EditText, EditStyle, "", 64, 156, 170, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Login:", 10, 171, 54, 8},
    ControlTemplate{IdFtpLogin, EditText, EditStyle, "", 64, 169, 44, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Password:", 10, 184, 54, 8},
    ControlTemplate{IdFtpPassword, EditText, EditStyle | Password, "", 64, 183, 44, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Upload files:", 10, 197, 54, 8},
    ControlTemplate{IdUploadList, EditText,
                    Border | MultiLine | AutoVScroll | WantReturn | VScroll | TabStop, "", 64, 196,
                    170, 21},
    ControlTemplate{IdViaTempFile, AutoCheckBox, TabStop,
                    "Upload files using a temporary file (vltemp.tmp)", 64, 220, 163, 10},
    ControlTemplate{IdDisconnect, AutoCheckBox, TabStop, "Disconnect after transmission", 122, 177,
                    108, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, "FTP mode", 248, 156, 69, 33},
    ControlTemplate{IdActiveMode, AutoRadioButton, Group | TabStop, "Active mode", 251, 165, 55,
                    10},
    ControlTemplate{IdPassiveMode, AutoRadioButton, NoStyle, "Passive mode", 251, 176, 60, 10},
    ControlTemplate{IdPublishWebPage, AutoCheckBox, TabStop, "Publish a web page", 240, 192, 80,
                    10},
    ControlTemplate{StaticId, LText, NoStyle, "Public address:", 240, 204, 60, 8},
    ControlTemplate{IdPublicAddress, EditText, EditStyle, "", 240, 213, 66, 12},
    // Opens a menu below it.
    ControlTemplate{IdPublicAddressMenu, PushButton, TabStop, "\u25BE", 308, 213, 14, 12},
    ControlTemplate{StaticId, GroupBox, NoStyle, "Status", 4, 237, 322, 62},
    // Its lines wrap at its width, which grows with the dialog's.
    ControlTemplate{IdStatusLog, EditText,
                    Border | MultiLine | ReadOnly | VScroll | NoHideSel | TabStop, "", 8, 247, 314,
                    46},
    ControlTemplate{IdStart, DefPushButton, Group | TabStop, "Start", 344, 10, 50, 14},
    ControlTemplate{IdStop, DefPushButton, TabStop, "Stop", 345, 40, 50, 14},
    ControlTemplate{IdExit, DefPushButton, TabStop, "Exit", 345, 70, 50, 14},
    ControlTemplate{IdTest, PushButton, TabStop, "Test", 345, 100, 50, 14},
    ControlTemplate{StaticId, GrayRect, NoStyle, "", 334, 0, 2, 302},
};

// Window selection.
constexpr std::array selectWindowControls{
    ControlTemplate{IdOk, DefPushButton, Group | TabStop, "OK", 236, 7, 50, 14},
    ControlTemplate{IdCancel, PushButton, TabStop, "Cancel", 236, 24, 50, 14},
    ControlTemplate{IdWindowList, ListBox, Notify | Border | VScroll | HScroll | TabStop, "", 4, 50,
                    283, 133},
    ControlTemplate{StaticId, LText, NoStyle,
                    "Please select the window to be captured from the list below.", 7, 9, 189, 8},
};

constexpr std::array dialogs{
    DialogTemplate{DialogAbout, Caption | ModalFrame, "About Vellicor for Korvane", 235, 55,
                   "MS Sans Serif", 8, aboutControls},
    DialogTemplate{DialogMain,
                   Caption | SysMenu | MinimizeBox | ModalFrame | Center | AppWindow | ThickFrame,
                   "Vellicor for Korvane", 402, 302, "MS Sans Serif", 8, mainControls},
    DialogTemplate{DialogSelectWindow, Caption | SysMenu | ModalFrame, "Select window", 292, 186,
                   "MS Sans Serif", 8, selectWindowControls},
};

} // namespace

const DialogTemplate* FindDialogTemplate(int dialogId) {
    for (const DialogTemplate& dialog : dialogs) {
        if (dialog.id == dialogId) {
            return &dialog;
        }
    }
    return nullptr;
}
