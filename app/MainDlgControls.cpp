#include "MainDlgControls.h"

#include "ControlIds.h"
#include "DialogBuilder.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <array>

namespace {

// The setting controls that Start disables and Stop enables again, besides Start itself.
constexpr std::array SettingControlIds{
    IdCaptureFile,
    IdImageFile,
    IdImageDepth,
    IdAnimationFile,
    IdAnimationDepth,
    IdImageComment,
    IdAnimationComment,
    IdRate,
    IdSpan,
    IdFrameDelay,
    IdSkipMinutes,
    IdCaptureEnabled,
    IdCaptureInterval,
    IdRemoteLocation,
    IdFtpLogin,
    IdFtpPassword,
    IdUploadList,
    IdDisconnect,
    IdBeep,
    IdActivateWindow,
};
constexpr std::array ModeControlIds{IdActiveMode, IdPassiveMode, IdAutoStart, IdViaTempFile};
constexpr std::array CaptureControlIds{IdCaptureInterval, IdBeep, IdActivateWindow};

// The colour-depth lists, in the order their positions have for the rest of the program
// (which is also their sorted order).
constexpr std::array ColorDepthTexts{
    "2 (4 colors)",  "3 (8 colors)",   "4 (16 colors)",  "5 (32 colors)",
    "6 (64 colors)", "7 (128 colors)", "8 (256 colors)", "auto-detect",
};

} // namespace

void MainDlgControls::Bind() {
    if (uploadListCtrl) {
        return;
    }
    auto& uploadEdit = *FindControl<QPlainTextEdit>(dialog, IdUploadList);
    QtTextControl::SetUpUploadList(uploadEdit);
    uploadListCtrl = std::make_unique<QtTextControl>(uploadEdit);
    auto& statusEdit = *FindControl<QPlainTextEdit>(dialog, IdStatusLog);
    QtTextControl::SetUpStatusLog(statusEdit);
    statusLogCtrl = std::make_unique<QtTextControl>(statusEdit);
    animationDepthList.Attach(*FindControl<QListWidget>(dialog, IdAnimationDepth));
    imageDepthList.Attach(*FindControl<QListWidget>(dialog, IdImageDepth));
}

void MainDlgControls::FillDepthLists() {
    Bind();
    for (ListBoxControl* list : {&imageDepthList, &animationDepthList}) {
        for (const char* text : ColorDepthTexts) {
            list->AddString(text);
        }
    }
    imageDepthList.SetCurSel(AutoDetectDepthIndex);
    animationDepthList.SetCurSel(AutoDetectDepthIndex);
}

MainDlgSettingsControls MainDlgControls::SettingsControls() {
    Bind();
    return {imageDepthList, animationDepthList, *uploadListCtrl};
}

StartControls MainDlgControls::ForStart() {
    Bind();
    return {imageDepthList.GetCurSel(), animationDepthList.GetCurSel(), uploadListCtrl.get(),
            statusLogCtrl.get()};
}

TextControl& MainDlgControls::UploadList() {
    Bind();
    return *uploadListCtrl;
}

TextControl& MainDlgControls::StatusLog() {
    Bind();
    return *statusLogCtrl;
}

void MainDlgControls::EnableControl(int id, bool enable) {
    FindControl<QWidget>(dialog, id)->setEnabled(enable);
}

void MainDlgControls::EnableCaptureControls(bool enable) {
    for (int id : CaptureControlIds) {
        EnableControl(id, enable);
    }
}

void MainDlgControls::EnableRunControls(bool enable) {
    for (int id : SettingControlIds) {
        EnableControl(id, enable);
    }
    EnableStartAndTest(enable);
    EnableControl(IdStop, !enable);
    for (int id : ModeControlIds) {
        EnableControl(id, enable);
    }
}

void MainDlgControls::EnableStartAndTest(bool enable) {
    EnableControl(IdStart, enable);
    EnableControl(IdTest, enable);
}
