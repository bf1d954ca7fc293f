#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TextControl;

// The setting members of the main dialog, in the dialog's declaration order, with the start
// values of a freshly constructed dialog. Texts are 8-bit strings (UTF-8 on this platform).
// The dialog holds them as its own members; the settings store loads and saves them.
struct MainDlgSettings {
    std::string imageFile;
    std::string ftpLogin;
    std::string ftpPassword; // in clear; only the stored form is scrambled
    std::string remoteLocation;
    std::string captureFile;
    std::int32_t span = 0;
    std::string imageComment;
    std::string animationComment;
    std::string animationFile;
    std::int32_t disconnectAfterTransfer = 0;
    std::int32_t rate = 0;
    std::int32_t frameDelay = 0;
    std::int32_t skipMinutes = 0;
    std::int32_t captureEnabled = 0;
    std::int32_t captureInterval = 0;
    std::int32_t activateBeforeCapture = 0;
    std::int32_t beepBeforeCapture = 0;
    std::int32_t autoStart = 0;
    // Index of the checked radio button: 0 "Active mode", 1 "Passive mode", -1 none.
    std::int32_t ftpMode = -1;
    std::int32_t uploadViaTempFile = 0;
    std::int32_t changedPartOnly = 0; // animation frames store only what changed
    std::int32_t publishWebPage = 0;
    std::string publicAddress; // where the remote folder is seen, e.g. https://example.org/cam/
    // Kept by the dialog, with no control of their own: the notice of the first hide into the
    // notification area has been shown; the dialog's last size in pixels (0: the template's).
    std::int32_t trayNoticeShown = 0;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;

    bool operator==(const MainDlgSettings&) const = default;
};

// A single-selection list box as the settings store sees it: the colour-depth lists.
class ListSelection {
public:
    virtual ~ListSelection() = default;

    // Position of the selected entry; -1 when no entry is selected.
    virtual int GetCurSel() const = 0;
    // Selects the entry at `index`; an index outside the list leaves no entry selected.
    virtual void SetCurSel(int index) = 0;
};

// The dialog's controls that the settings store fills when the window is set up and reads
// when the program is left, and that Start hands to the export run. Held by pointer so that
// a row of the settings table can name one.
struct MainDlgSettingsControls {
    MainDlgSettingsControls(ListSelection& imageDepthList, ListSelection& animationDepthList,
                            TextControl& uploadListCtrl)
        : imageDepthList(&imageDepthList), animationDepthList(&animationDepthList),
          uploadListCtrl(&uploadListCtrl) {}

    ListSelection* imageDepthList;
    ListSelection* animationDepthList;
    TextControl* uploadListCtrl;
};

// Shows `text` in the dialog's message box with an OK button (caption = the application
// title, exclamation icon) and returns when the user has closed it.
using SettingsMessageFunction = std::function<void(const std::string& text)>;
