#include "MainDlgControls.h"

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "SettingsTable.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <array>

namespace {

// A radio group's row stands for every button of the group.
void EnableSetting(QWidget& dialog, const SettingRow& row, bool enable) {
    if (row.kind != SettingKind::RadioGroup) {
        FindControl<QWidget>(dialog, row.controlId)->setEnabled(enable);
        return;
    }
    for (QAbstractButton* button : FindRadioGroup(dialog, row.controlId)->buttons()) {
        button->setEnabled(enable);
    }
}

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
    // The log's lines wrap at its width, which grows with the dialog's, so that a long line
    // is read whole without scrolling sideways.
    statusEdit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    statusEdit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    statusEdit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statusLogView = std::make_unique<QtStatusLogView>(statusEdit, statusLogText);
    animationDepthList.Attach(*FindControl<QComboBox>(dialog, IdAnimationDepth));
    imageDepthList.Attach(*FindControl<QComboBox>(dialog, IdImageDepth));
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

TextControl& MainDlgControls::UploadList() {
    Bind();
    return *uploadListCtrl;
}

StatusLogText& MainDlgControls::StatusLog() {
    Bind();
    return statusLogText;
}

void MainDlgControls::EnableControl(int id, bool enable) {
    FindControl<QWidget>(dialog, id)->setEnabled(enable);
}

void MainDlgControls::EnableCaptureControls(bool enable) {
    for (const SettingRow* row : SettingsInEnableOrder()) {
        if (row->group == RunGroup::Capture) {
            EnableSetting(dialog, *row, enable);
        }
    }
}

void MainDlgControls::EnableRunControls(bool enable) {
    for (const SettingRow* row : SettingsInEnableOrder()) {
        if (row->group != RunGroup::Mode) {
            EnableSetting(dialog, *row, enable);
        }
    }
    EnableStartAndTest(enable);
    EnableControl(IdStop, !enable);
    for (const SettingRow* row : SettingsInEnableOrder()) {
        if (row->group == RunGroup::Mode) {
            EnableSetting(dialog, *row, enable);
        }
    }
}

void MainDlgControls::EnableStartAndTest(bool enable) {
    EnableControl(IdStart, enable);
    EnableControl(IdTest, enable);
}

MainDlgControls::FieldStates MainDlgControls::States() {
    const MainDlgSettingsControls controls = SettingsControls();
    FieldStates states;
    for (const SettingRow& row : SettingsInSaveOrder()) {
        if (row.controlId == NoControl) {
            continue;
        }
        QString& state = states[row.controlId];
        switch (row.kind) {
        case SettingKind::Text:
        case SettingKind::Password:
        case SettingKind::Number:
            state = FindControl<QLineEdit>(dialog, row.controlId)->text();
            break;
        case SettingKind::CheckBox:
            state = QString::number(
                FindControl<QAbstractButton>(dialog, row.controlId)->isChecked() ? 1 : 0);
            break;
        case SettingKind::RadioGroup:
            state = QString::number(FindRadioGroup(dialog, row.controlId)->checkedId());
            break;
        case SettingKind::ListBox:
            state = QString::number((controls.*row.member.list)->GetCurSel());
            break;
        case SettingKind::UploadList:
            state = QString::fromStdString((controls.*row.member.lines)->GetText());
            break;
        }
    }
    return states;
}
