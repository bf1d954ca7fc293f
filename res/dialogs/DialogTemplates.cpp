#include "DialogTemplate.h"

#include <array>

namespace {

using enum ControlKind;

constexpr ControlStyle EditStyle = Border | AutoHScroll | TabStop;
constexpr ControlStyle DepthListStyle = Border | VScroll | Sort | Notify | TabStop;

constexpr const char* ScreenCaptureBox = "Screen capture";
constexpr const char* ImageBox = "Image";
constexpr const char* AnimationBox = "Animation";
constexpr const char* FtpOptionsBox = "FTP options";
constexpr const char* FtpModeBox = "FTP mode";
constexpr const char* StatusBox = "Status";

// About box.
constexpr std::array aboutControls{
    ControlTemplate{StaticId, Icon, NoStyle, "", nullptr, 11, 17, 20, 20, 128},
    ControlTemplate{StaticId, LText, NoPrefix, "Vellicor for Korvane", nullptr, 40, 10, 119, 8},
    ControlTemplate{1, DefPushButton, Group | TabStop, "OK", nullptr, 178, 20, 50, 14},
    ControlTemplate{StaticId, LText, NoStyle, "Version 1.6.1", nullptr, 40, 20, 42, 8},
};

// Main dialog. Labels stand before the control they name, group boxes before their first
// control; the grey rectangle separates the settings from the three buttons.
constexpr std::array mainControls{
    ControlTemplate{StaticId, LText, NoStyle, "Screen capture file:", nullptr, 5, 14, 62, 8},
    ControlTemplate{1000, EditText, EditStyle, "", nullptr, 69, 12, 126, 12},
    ControlTemplate{1041, AutoCheckBox, TabStop, "Automatically start export at startup", nullptr,
                    5, 38, 125, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, ScreenCaptureBox, nullptr, 198, 1, 127, 61},
    ControlTemplate{1032, AutoCheckBox, TabStop, "Enable screen capture", ScreenCaptureBox, 203, 12,
                    87, 10},
    ControlTemplate{StaticId, LText, NoStyle, "Interval:", ScreenCaptureBox, 204, 27, 28, 8},
    ControlTemplate{1011, EditText, EditStyle, "", ScreenCaptureBox, 233, 25, 20, 12},
    ControlTemplate{StaticId, LText, NoStyle, "min", ScreenCaptureBox, 255, 27, 14, 8},
    ControlTemplate{1033, AutoCheckBox, TabStop, "Activate window before capture", ScreenCaptureBox,
                    204, 38, 116, 10},
    ControlTemplate{1034, AutoCheckBox, TabStop, "Beep 3 seconds before capture", ScreenCaptureBox,
                    204, 50, 115, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, ImageBox, nullptr, 4, 63, 114, 72},
    ControlTemplate{StaticId, LText, NoStyle, "Export name:", ImageBox, 10, 74, 100, 8},
    ControlTemplate{1002, EditText, EditStyle, "", ImageBox, 10, 83, 100, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Color depth:", ImageBox, 10, 99, 42, 8},
    ControlTemplate{1023, ListBox, DepthListStyle, "", ImageBox, 54, 98, 56, 11},
    ControlTemplate{StaticId, LText, NoStyle, "Comment:", ImageBox, 10, 110, 100, 8},
    ControlTemplate{1004, EditText, EditStyle, "", ImageBox, 10, 119, 100, 12},
    ControlTemplate{StaticId, GroupBox, NoStyle, AnimationBox, nullptr, 122, 63, 204, 72},
    ControlTemplate{StaticId, LText, NoStyle, "Export name:", AnimationBox, 128, 74, 98, 8},
    ControlTemplate{1015, EditText, EditStyle, "", AnimationBox, 128, 83, 98, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Color depth:", AnimationBox, 128, 99, 40, 8},
    ControlTemplate{1024, ListBox, DepthListStyle, "", AnimationBox, 170, 98, 56, 11},
    ControlTemplate{StaticId, LText, NoStyle, "Comment:", AnimationBox, 128, 110, 98, 8},
    ControlTemplate{1017, EditText, EditStyle, "", AnimationBox, 128, 119, 98, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Rate (min/s):", AnimationBox, 254, 77, 42, 8},
    ControlTemplate{1010, EditText, EditStyle, "", AnimationBox, 296, 76, 24, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Span (min):", AnimationBox, 259, 90, 37, 8},
    ControlTemplate{1018, EditText, EditStyle, "", AnimationBox, 296, 89, 24, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Pause (1/100 s):", AnimationBox, 242, 104, 54, 8},
    ControlTemplate{1019, EditText, EditStyle, "", AnimationBox, 296, 102, 24, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Skip frames (min):", AnimationBox, 238, 117, 58, 8},
    ControlTemplate{1020, EditText, EditStyle, "", AnimationBox, 296, 115, 24, 12},
    ControlTemplate{StaticId, GroupBox, NoStyle, FtpOptionsBox, nullptr, 4, 138, 322, 85},
    ControlTemplate{StaticId, LText, NoStyle, "Remote location:", FtpOptionsBox, 10, 147, 54, 8},
    ControlTemplate{1005, EditText, EditStyle, "", FtpOptionsBox, 64, 144, 170, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Login:", FtpOptionsBox, 10, 159, 54, 8},
    ControlTemplate{1006, EditText, EditStyle, "", FtpOptionsBox, 64, 157, 44, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Password:", FtpOptionsBox, 10, 172, 54, 8},
    ControlTemplate{1007, EditText, EditStyle | Password, "", FtpOptionsBox, 64, 171, 44, 12},
    ControlTemplate{StaticId, LText, NoStyle, "Upload files:", FtpOptionsBox, 10, 185, 54, 8},
    ControlTemplate{1030, EditText,
                    Border | MultiLine | AutoVScroll | WantReturn | VScroll | TabStop, "",
                    FtpOptionsBox, 64, 184, 170, 21},
    ControlTemplate{1042, AutoCheckBox, TabStop, "Upload files using a temporary file (vltemp.tmp)",
                    FtpOptionsBox, 64, 208, 163, 10},
    ControlTemplate{1008, AutoCheckBox, TabStop, "Disconnect after transmission", FtpOptionsBox,
                    122, 165, 108, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, FtpModeBox, FtpOptionsBox, 248, 144, 69, 33},
    ControlTemplate{1039, AutoRadioButton, Group | TabStop, "Active mode", FtpModeBox, 251, 153, 55,
                    10},
    ControlTemplate{1040, AutoRadioButton, NoStyle, "Passive mode", FtpModeBox, 251, 164, 60, 10},
    ControlTemplate{StaticId, GroupBox, NoStyle, StatusBox, nullptr, 4, 225, 322, 62},
    ControlTemplate{1009, EditText,
                    Border | MultiLine | ReadOnly | AutoHScroll | VScroll | HScroll | NoHideSel |
                        TabStop,
                    "", StatusBox, 8, 235, 314, 46},
    ControlTemplate{4, DefPushButton, Group | TabStop, "Start", nullptr, 344, 10, 50, 14},
    ControlTemplate{3, DefPushButton, TabStop, "Stop", nullptr, 345, 40, 50, 14},
    ControlTemplate{1, DefPushButton, TabStop, "Exit", nullptr, 345, 70, 50, 14},
    ControlTemplate{1043, PushButton, TabStop, "Test", nullptr, 345, 100, 50, 14},
    ControlTemplate{StaticId, GrayRect, NoStyle, "", nullptr, 334, 0, 2, 290},
};

// Window selection.
constexpr std::array selectWindowControls{
    ControlTemplate{1, DefPushButton, Group | TabStop, "OK", nullptr, 236, 7, 50, 14},
    ControlTemplate{2, PushButton, TabStop, "Cancel", nullptr, 236, 24, 50, 14},
    ControlTemplate{1037, ListBox, Notify | Border | VScroll | HScroll | TabStop, "", nullptr, 4,
                    50, 283, 133},
    ControlTemplate{StaticId, LText, NoStyle,
                    "Please select the window to be captured from the list below.", nullptr, 7, 9,
                    189, 8},
};

constexpr std::array dialogs{
    DialogTemplate{DialogAbout, Caption | ModalFrame, "About Vellicor for Korvane", 235, 55,
                   "MS Sans Serif", 8, aboutControls},
    DialogTemplate{DialogMain, Caption | SysMenu | MinimizeBox | ModalFrame | Center | AppWindow,
                   "Vellicor for Korvane", 402, 290, "MS Sans Serif", 8, mainControls},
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
