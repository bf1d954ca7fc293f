#pragma once

#include "MainDlgSettings.h"

#include <cstdint>
#include <string>

class QLineEdit;
class QWidget;
struct SettingRow;

// Exchanges the setting members with the controls of the main dialog, one field at a time in
// the exchange order of the settings table: into the controls, or out of them with every
// field checked, where a field that fails shows its message, takes the focus and ends the
// exchange.
class DialogDataExchange {
public:
    DialogDataExchange(QWidget& dialog, bool saveAndValidate, SettingsMessageFunction showMessage);

    // False at the first field that fails; the members before it have been taken.
    bool ExchangeSettings(MainDlgSettings& settings);

private:
    bool Exchange(const SettingRow& row, MainDlgSettings& settings);
    bool Text(int id, std::string& member, int limit);
    bool Number(int id, std::int32_t& member);
    bool Check(int id, std::int32_t& member);
    // The index of the checked button of the group, -1 for none.
    bool Radio(int firstId, std::int32_t& member);
    bool Fail(QLineEdit& field, const std::string& message);

    QWidget& dialog;
    bool saveAndValidate;
    SettingsMessageFunction showMessage;
};
