#pragma once

#include "ControlIds.h"
#include "WindowList.h"

#include <QDialog>
#include <array>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class DesktopSession;
class SessionDesktop;

// The choice of the window to capture. The caller fills `titles`, `handles` and
// `selectedIndex` (the line to pre-select, -1 for none), runs DoModal and, on OK, reads
// `selectedIndex` (-1 when no line was selected). Selecting a line flashes its window on the
// desktop of `session`.
class CSelectWindowDlg : public QDialog {
public:
    explicit CSelectWindowDlg(DesktopSession& session, QWidget* parent = nullptr);
    ~CSelectWindowDlg() override;

    // QDialog::Accepted for OK (button, Enter, a double-click in the list), else Rejected.
    int DoModal();

    int selectedIndex = -1;
    std::vector<std::string> titles;
    std::array<WindowHandle, MaxListedWindows> handles{};
    QListWidget* windowListCtrl = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void OnShowWindow();
    void OnSelChange();
    void OnOK();

    DesktopSession& session;
    std::unique_ptr<SessionDesktop> desktop; // opened at the first flash
};
