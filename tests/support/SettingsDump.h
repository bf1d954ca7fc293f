#pragma once

#include "MainDlgSettings.h"
#include "MemoryTextControl.h"
#include "SettingsTable.h"

#include <cstdio>
#include <string>

// The dialog's side of a settings load or save, held in memory, and a dump of it that two
// processes can compare.
struct SettingsDialog {
    class DepthList : public ListSelection {
    public:
        int GetCurSel() const override { return selection; }
        void SetCurSel(int index) override { selection = index >= 0 && index < 8 ? index : -1; }

        int selection = 7;
    };

    MainDlgSettings settings;
    DepthList imageDepthList;
    DepthList animationDepthList;
    MemoryTextControl uploadList;

    MainDlgSettingsControls Controls() { return {imageDepthList, animationDepthList, uploadList}; }
};

inline std::string Hex(const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// Every setting of the table, texts in hexadecimal: a setting added to the table is compared
// with the others. Their names and order are checked literally by the settings store's tests.
inline std::string Dump(SettingsDialog& d) {
    const MainDlgSettingsControls controls = d.Controls();
    std::string dump;
    for (const SettingRow& row : SettingsInSaveOrder()) {
        const SettingMember& member = row.member;
        std::string value;
        if (member.text != nullptr) {
            value = Hex(d.settings.*member.text);
        } else if (member.number != nullptr) {
            value = std::to_string(d.settings.*member.number);
        } else if (member.list != nullptr) {
            value = std::to_string((controls.*member.list)->GetCurSel());
        } else {
            value = Hex((controls.*member.lines)->GetText());
        }
        dump += std::string(row.name) + "=" + value + "\n";
    }
    return dump;
}

// Settings of every kind, none at its default, with texts that are not plain ASCII.
inline void FillDistinct(SettingsDialog& d) {
    MainDlgSettings& s = d.settings;
    s.captureFile = "/home/anna/Bildschirm/aufnahme, neu.bmp";
    s.imageFile = "/srv/www/screen.gif";
    s.animationFile = "/srv/www/zeitraffer.gif";
    s.imageComment = "Grüße; \"quoted\" = value #1";
    s.animationComment = "@ByteArray(not really)";
    s.remoteLocation = "ftp.example.org/pub/screens";
    s.ftpLogin = "anna";
    s.ftpPassword = "p\xe4ss\x01word \\ x";
    s.captureEnabled = 1;
    s.activateBeforeCapture = 1;
    s.beepBeforeCapture = 0;
    s.disconnectAfterTransfer = 1;
    s.autoStart = 1;
    s.uploadViaTempFile = 1;
    s.ftpMode = 1;
    s.captureInterval = 15;
    s.rate = -2;
    s.span = 1440;
    s.frameDelay = 65535;
    s.skipMinutes = 7;
    d.imageDepthList.selection = 2;
    d.animationDepthList.selection = -1;
    d.uploadList.SetText("/srv/a.gif\r\n/srv/b c.gif\r\n");
}
