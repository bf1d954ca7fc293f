#include "SettingsTable.h"

#include "ControlIds.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

using enum SettingKind;
using enum RunGroup;
using S = MainDlgSettings;
using C = MainDlgSettingsControls;
using J = ExportJob;

// In the order of the saving; the steps place each row in the loading, the data exchange and
// Start's disabling.
constexpr std::array Table{
    SettingRow{"SC", 1, 5, 1, IdCaptureFile, Text, 20000, Settings, &S::captureFile,
               &J::captureFile},
    SettingRow{"ISC", 2, 14, 12, IdCaptureEnabled, CheckBox, 0, Settings, &S::captureEnabled,
               &J::captureEnabled},
    SettingRow{"SW", 3, 16, 20, IdActivateWindow, CheckBox, 0, Capture, &S::activateBeforeCapture,
               &J::activateBeforeCapture},
    SettingRow{"BP", 4, 17, 19, IdBeep, CheckBox, 0, Capture, &S::beepBeforeCapture,
               &J::beepBeforeCapture},
    SettingRow{"SCI", 5, 15, 13, IdCaptureInterval, Number, 0, Capture, &S::captureInterval,
               &J::captureInterval},
    SettingRow{"IF", 6, 1, 2, IdImageFile, Text, 19999, Settings, &S::imageFile, &J::imageFile},
    SettingRow{"AF", 7, 9, 4, IdAnimationFile, Text, 450, Settings, &S::animationFile,
               &J::animationFile},
    SettingRow{"IC", 8, 7, 6, IdImageComment, Text, 255, Settings, &S::imageComment,
               &J::imageComment},
    SettingRow{"AC", 9, 8, 7, IdAnimationComment, Text, 255, Settings, &S::animationComment,
               &J::animationComment},
    SettingRow{"RM", 10, 4, 14, IdRemoteLocation, Text, 19999, Settings, &S::remoteLocation,
               &J::remoteLocation},
    SettingRow{"LG", 11, 2, 15, IdFtpLogin, Text, 50, Settings, &S::ftpLogin, &J::ftpLogin},
    SettingRow{"DC", 12, 10, 18, IdDisconnect, CheckBox, 0, Settings, &S::disconnectAfterTransfer,
               &J::disconnectAfterTransfer},
    SettingRow{"RT", 13, 11, 8, IdRate, Number, 0, Settings, &S::rate, &J::rate},
    SettingRow{"SP", 14, 6, 9, IdSpan, Number, 0, Settings, &S::span, &J::span},
    SettingRow{"PA", 15, 12, 10, IdFrameDelay, Number, 0, Settings, &S::frameDelay, &J::frameDelay},
    SettingRow{"ICD", 21, 0, 3, IdImageDepth, ListBox, 0, Settings, &C::imageDepthList,
               &J::imageDepth},
    SettingRow{"ACD", 22, 0, 5, IdAnimationDepth, ListBox, 0, Settings, &C::animationDepthList,
               &J::animationDepth},
    SettingRow{"SF", 16, 13, 11, IdSkipMinutes, Number, 0, Settings, &S::skipMinutes,
               &J::skipMinutes},
    // Read last: where it is kept depends on the login, the location and the automatic start.
    SettingRow{"EG", 20, 3, 16, IdFtpPassword, Password, 25, Settings, &S::ftpPassword,
               &J::ftpPassword},
    SettingRow{"AUS", 17, 18, 22, IdAutoStart, CheckBox, 0, Mode, &S::autoStart, {}},
    SettingRow{"UST", 18, 20, 23, IdViaTempFile, CheckBox, 0, Mode, &S::uploadViaTempFile,
               &J::uploadViaTempFile},
    SettingRow{"FM", 19, 19, 21, IdActiveMode, RadioGroup, 0, Mode, &S::ftpMode, &J::passiveMode},
    SettingRow{"FL", 23, 0, 17, IdUploadList, UploadList, 0, Settings, &C::uploadListCtrl,
               &J::uploadList},
    SettingRow{"CPO", 24, 21, 24, IdChangedPartOnly, CheckBox, 0, Settings, &S::changedPartOnly,
               &J::changedPartOnly},
    SettingRow{"WP", 28, 22, 25, IdPublishWebPage, CheckBox, 0, Settings, &S::publishWebPage,
               &J::publishWebPage},
    SettingRow{"WPA", 29, 23, 26, IdPublicAddress, Text, 2048, Settings, &S::publicAddress,
               &J::publicAddress},
    // Kept by the dialog without a control: neither exchanged nor switched by Start.
    SettingRow{"TN", 25, 0, 0, NoControl, CheckBox, 0, Settings, &S::trayNoticeShown, {}},
    SettingRow{"WW", 26, 0, 0, NoControl, Number, 0, Settings, &S::windowWidth, {}},
    SettingRow{"WH", 27, 0, 0, NoControl, Number, 0, Settings, &S::windowHeight, {}},
};

using StepColumn = int SettingRow::*;

// The rows in the order of `step`, those without it (0) at the end as nulls.
struct Order {
    std::array<const SettingRow*, Table.size()> rows{};
    std::size_t count = 0;
};

constexpr Order OrderBy(StepColumn step) {
    Order order;
    for (std::size_t place = 1; place <= Table.size(); ++place) {
        for (const SettingRow& row : Table) {
            if (row.*step == static_cast<int>(place)) {
                order.rows[order.count++] = &row;
            }
        }
    }
    return order;
}

// Every row with a step has its own, and together they count 1, 2, ... without a gap.
constexpr bool StepsAreCounted(StepColumn step) {
    std::size_t stepped = 0;
    for (const SettingRow& row : Table) {
        stepped += row.*step != 0 ? 1 : 0;
    }
    return OrderBy(step).count == stepped;
}

constexpr Order LoadOrder = OrderBy(&SettingRow::loadStep);
constexpr Order ExchangeOrder = OrderBy(&SettingRow::exchangeStep);
constexpr Order EnableOrder = OrderBy(&SettingRow::enableStep);

static_assert(StepsAreCounted(&SettingRow::loadStep) && LoadOrder.count == Table.size());
// Start switches every setting that has a control.
constexpr bool EveryControlIsSwitched() {
    for (const SettingRow& row : Table) {
        if ((row.controlId != NoControl) != (row.enableStep != 0)) {
            return false;
        }
    }
    return true;
}

static_assert(StepsAreCounted(&SettingRow::enableStep) && EveryControlIsSwitched());
static_assert(StepsAreCounted(&SettingRow::exchangeStep));

SettingRows Rows(const Order& order) {
    return {order.rows.data(), order.count};
}

} // namespace

std::span<const SettingRow> SettingsInSaveOrder() {
    return Table;
}

SettingRows SettingsInLoadOrder() {
    return Rows(LoadOrder);
}

SettingRows SettingsInExchangeOrder() {
    return Rows(ExchangeOrder);
}

SettingRows SettingsInEnableOrder() {
    return Rows(EnableOrder);
}
