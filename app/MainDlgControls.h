#pragma once

#include "ListBoxControl.h"
#include "MainDlgSettings.h"
#include "QtStatusLogView.h"
#include "QtTextControl.h"
#include "StatusLogText.h"

#include <QString>
#include <map>
#include <memory>

class QWidget;

// The main dialog's controls as the program works with them: the upload list and the status
// log as text controls, the two colour-depth lists, and the groups of controls that Start,
// Stop, Test and "Screen capture" switch on and off.
class MainDlgControls {
public:
    // `dialog` holds the controls of the main dialog's template.
    explicit MainDlgControls(QWidget& dialog) : dialog(dialog) {}

    // Attaches to the dialog's controls; later calls do nothing.
    void Bind();
    // The colour depths into both lists, auto-detect selected.
    void FillDepthLists();
    // What the settings store fills and reads besides the setting members.
    MainDlgSettingsControls SettingsControls();
    TextControl& UploadList();
    // The status log's text, which the routine writes from its thread; the dialog's editor
    // shows it.
    StatusLogText& StatusLog();

    void EnableControl(int id, bool enable);
    // The setting controls, Start and Test to `enable`, Stop to the opposite.
    void EnableRunControls(bool enable);
    // The controls that only the own screen capture uses.
    void EnableCaptureControls(bool enable);
    void EnableStartAndTest(bool enable);

    // What every setting control shows, by control id (a radio group's by its first button):
    // its text, check mark or selected position, as typed, whether valid or not.
    using FieldStates = std::map<int, QString>;
    FieldStates States();

private:
    QWidget& dialog;
    std::unique_ptr<QtTextControl> uploadListCtrl;
    StatusLogText statusLogText;
    // Made after the text and gone before it.
    std::unique_ptr<QtStatusLogView> statusLogView;
    ListBoxControl animationDepthList;
    ListBoxControl imageDepthList;
};
