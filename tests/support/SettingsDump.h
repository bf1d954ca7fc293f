#pragma once

#include "MainDlgSettings.h"
#include "MemoryTextControl.h"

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

inline std::string Dump(SettingsDialog& d) {
    const MainDlgSettings& s = d.settings;
    std::string dump;
    const auto text = [&](const char* name, const std::string& value) {
        dump += std::string(name) + "=" + Hex(value) + "\n";
    };
    const auto number = [&](const char* name, int value) {
        dump += std::string(name) + "=" + std::to_string(value) + "\n";
    };
    text("SC", s.captureFile);
    number("ISC", s.captureEnabled);
    number("SW", s.activateBeforeCapture);
    number("BP", s.beepBeforeCapture);
    number("SCI", s.captureInterval);
    text("IF", s.imageFile);
    text("AF", s.animationFile);
    text("IC", s.imageComment);
    text("AC", s.animationComment);
    text("RM", s.remoteLocation);
    text("LG", s.ftpLogin);
    number("DC", s.disconnectAfterTransfer);
    number("RT", s.rate);
    number("SP", s.span);
    number("PA", s.frameDelay);
    number("ICD", d.imageDepthList.selection);
    number("ACD", d.animationDepthList.selection);
    number("SF", s.skipMinutes);
    text("EG", s.ftpPassword);
    number("AUS", s.autoStart);
    number("UST", s.uploadViaTempFile);
    number("FM", s.ftpMode);
    text("FL", d.uploadList.GetText());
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
