#pragma once

#include "ExportJob.h"
#include "MainDlgSettings.h"

#include <cstdint>
#include <span>
#include <string>

class TextControl;

// How a setting is shown in the main dialog and kept in the settings key.
enum class SettingKind {
    Text,       // an edit of at most `limit` bytes; stored as a text
    Password,   // an edit of at most `limit` bytes; stored scrambled or in the secret store
    Number,     // an edit holding a whole number; stored as a number
    CheckBox,   // 1 checked, 0 clear; stored as "TRUE" or "FALSE"
    RadioGroup, // index of the checked button, -1 none; stored as a check box, 0 when missing
    ListBox,    // the selected position of a list box, -1 none; stored as a number
    UploadList, // the lines of a multi-line edit; stored as one text, each line ended by '?'
};

// The control id of a setting that the dialog keeps without a control of its own.
inline constexpr int NoControl = 0;

// The controls that Start disables and Stop enables again: the settings before the three
// buttons, those of them that the capture check box also switches, and the mode controls
// after the buttons.
enum class RunGroup { Settings, Capture, Mode };

// Where a setting's value lives: a member of the dialog's settings, or one of its controls.
struct SettingMember {
    constexpr SettingMember(std::string MainDlgSettings::*text) : text(text) {}
    constexpr SettingMember(std::int32_t MainDlgSettings::*number) : number(number) {}
    constexpr SettingMember(ListSelection* MainDlgSettingsControls::*list) : list(list) {}
    constexpr SettingMember(TextControl* MainDlgSettingsControls::*lines) : lines(lines) {}

    std::string MainDlgSettings::*text = nullptr;
    std::int32_t MainDlgSettings::*number = nullptr;
    ListSelection* MainDlgSettingsControls::*list = nullptr;
    TextControl* MainDlgSettingsControls::*lines = nullptr;
};

// The field of the export job that a setting fills, if any; a number goes into a flag field
// as 1 when it is not 0.
struct JobField {
    constexpr JobField() = default;
    constexpr JobField(std::string ExportJob::*text) : text(text) {}
    constexpr JobField(std::int32_t ExportJob::*number) : number(number) {}
    constexpr JobField(std::uint8_t ExportJob::*flag) : flag(flag) {}
    constexpr JobField(std::vector<std::string> ExportJob::*lines) : lines(lines) {}

    std::string ExportJob::*text = nullptr;
    std::int32_t ExportJob::*number = nullptr;
    std::uint8_t ExportJob::*flag = nullptr;
    std::vector<std::string> ExportJob::*lines = nullptr; // read from the control once
};

// One setting of the main dialog. The steps place it in the orders the settings are handled
// in besides the saving, which follows the table; 0 where it takes no part.
struct SettingRow {
    const char* name; // of its value in the settings key
    int loadStep;     // the list kinds are loaded when the dialog's window is set up
    int exchangeStep; // with the dialog's controls
    int enableStep;   // the order Start disables the controls in, Stop enables them in
    int controlId;    // of its control; for a radio group, of the group's first button
    SettingKind kind;
    int limit; // bytes of an edit's text
    RunGroup group;
    SettingMember member;
    JobField job;
};

// The settings in the order of one step column, rows without that step left out.
using SettingRows = std::span<const SettingRow* const>;

// Every setting in the order it is saved.
std::span<const SettingRow> SettingsInSaveOrder();
SettingRows SettingsInLoadOrder();
SettingRows SettingsInExchangeOrder();
SettingRows SettingsInEnableOrder();

// Loaded with the dialog's controls rather than with the setting members.
constexpr bool IsListKind(SettingKind kind) {
    return kind == SettingKind::ListBox || kind == SettingKind::UploadList;
}
