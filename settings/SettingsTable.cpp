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

// In the order of the saving. The three step columns: load, exchange with the dialog, enable.
constexpr std::array Table{
    SettingRow{"SC", IdCaptureFile, Text, 20000, &S::captureFile, &J::captureFile, Settings, 1, 5,
               1},
    SettingRow{"ISC", IdCaptureEnabled, CheckBox, 0, &S::captureEnabled, &J::captureEnabled,
               Settings, 2, 14, 12},
    SettingRow{"SW", IdActivateWindow, CheckBox, 0, &S::activateBeforeCapture,
               &J::activateBeforeCapture, Capture, 3, 16, 20},
    SettingRow{"BP", IdBeep, CheckBox, 0, &S::beepBeforeCapture, &J::beepBeforeCapture, Capture, 4,
               17, 19},
    SettingRow{"SCI", IdCaptureInterval, Number, 0, &S::captureInterval, &J::captureInterval,
               Capture, 5, 15, 13},
    SettingRow{"IF", IdImageFile, Text, 19999, &S::imageFile, &J::imageFile, Settings, 6, 1, 2},
    SettingRow{"AF", IdAnimationFile, Text, 450, &S::animationFile, &J::animationFile, Settings, 7,
               9, 4},
    SettingRow{"IC", IdImageComment, Text, 255, &S::imageComment, &J::imageComment, Settings, 8, 7,
               6},
    SettingRow{"AC", IdAnimationComment, Text, 255, &S::animationComment, &J::animationComment,
               Settings, 9, 8, 7},
    SettingRow{"RM", IdRemoteLocation, Text, 19999, &S::remoteLocation, &J::remoteLocation,
               Settings, 10, 4, 14},
    SettingRow{"LG", IdFtpLogin, Text, 50, &S::ftpLogin, &J::ftpLogin, Settings, 11, 2, 15},
    SettingRow{"DC", IdDisconnect, CheckBox, 0, &S::disconnectAfterTransfer,
               &J::disconnectAfterTransfer, Settings, 12, 10, 18},
    SettingRow{"RT", IdRate, Number, 0, &S::rate, &J::rate, Settings, 13, 11, 8},
    SettingRow{"SP", IdSpan, Number, 0, &S::span, &J::span, Settings, 14, 6, 9},
    SettingRow{"PA", IdFrameDelay, Number, 0, &S::frameDelay, &J::frameDelay, Settings, 15, 12, 10},
    SettingRow{"ICD", IdImageDepth, ListBox, 0, &C::imageDepthList, &J::imageDepth, Settings, 21, 0,
               3},
    SettingRow{"ACD", IdAnimationDepth, ListBox, 0, &C::animationDepthList, &J::animationDepth,
               Settings, 22, 0, 5},
    SettingRow{"SF", IdSkipMinutes, Number, 0, &S::skipMinutes, &J::skipMinutes, Settings, 16, 13,
               11},
    // Read last: where it is kept depends on the login, the location and the automatic start.
    SettingRow{"EG", IdFtpPassword, Password, 25, &S::ftpPassword, &J::ftpPassword, Settings, 20, 3,
               16},
    SettingRow{"AUS", IdAutoStart, CheckBox, 0, &S::autoStart, {}, Mode, 17, 18, 22},
    SettingRow{"UST", IdViaTempFile, CheckBox, 0, &S::uploadViaTempFile, &J::uploadViaTempFile,
               Mode, 18, 20, 23},
    SettingRow{"FM", IdActiveMode, RadioGroup, 0, &S::ftpMode, &J::passiveMode, Mode, 19, 19, 21},
    SettingRow{"FL", IdUploadList, UploadList, 0, &C::uploadListCtrl, &J::uploadList, Settings, 23,
               0, 17},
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
static_assert(StepsAreCounted(&SettingRow::enableStep) && EnableOrder.count == Table.size());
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
