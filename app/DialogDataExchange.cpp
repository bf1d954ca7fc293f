#include "DialogDataExchange.h"

#include "DialogBuilder.h"
#include "SettingsTable.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr const char* IntegerMessage = "Please enter an integer.";
constexpr const char* TooLongMessage = "Please enter no more than %1 characters.";

// Limits typing and pasting to `limit` bytes of UTF-8, the member's character limit, while a
// longer text put there by the program stays whole: it may shrink, never grow.
class TextLimitValidator : public QValidator {
public:
    TextLimitValidator(int limit, QLineEdit& edit)
        : QValidator(&edit), limit(limit), shownLength(edit.text().toUtf8().size()) {
        connect(&edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { shownLength = text.toUtf8().size(); });
    }

    State validate(QString& input, int&) const override {
        const qsizetype length = input.toUtf8().size();
        return length <= limit || length <= shownLength ? Acceptable : Invalid;
    }

private:
    int limit;
    qsizetype shownLength; // of the text before the change being validated
};

// A whole decimal number with an optional sign, blanks around it allowed.
std::optional<std::int32_t> ParseInteger(const QString& text) {
    const std::string digits = text.trimmed().toStdString();
    const char* begin = digits.data();
    const char* end = digits.data() + digits.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

DialogDataExchange::DialogDataExchange(QWidget& dialog, bool saveAndValidate,
                                       SettingsMessageFunction showMessage)
    : dialog(dialog), saveAndValidate(saveAndValidate), showMessage(std::move(showMessage)) {}

bool DialogDataExchange::ExchangeSettings(MainDlgSettings& settings) {
    for (const SettingRow* row : SettingsInExchangeOrder()) {
        if (!Exchange(*row, settings)) {
            return false;
        }
    }
    return true;
}

bool DialogDataExchange::Exchange(const SettingRow& row, MainDlgSettings& settings) {
    switch (row.kind) {
    case SettingKind::Text:
    case SettingKind::Password:
        return Text(row.controlId, settings.*row.member.text, row.limit);
    case SettingKind::Number:
        return Number(row.controlId, settings.*row.member.number);
    case SettingKind::CheckBox:
        return Check(row.controlId, settings.*row.member.number);
    case SettingKind::RadioGroup:
        return Radio(row.controlId, settings.*row.member.number);
    case SettingKind::ListBox:
    case SettingKind::UploadList:
        break;
    }
    // The lists are the settings store's to fill and read.
    return true;
}

bool DialogDataExchange::Text(int id, std::string& member, int limit) {
    auto* edit = FindControl<QLineEdit>(dialog, id);
    if (!saveAndValidate) {
        // The text goes in unchecked; the new limit starts from it.
        std::unique_ptr<const QValidator> previous(edit->validator());
        edit->setValidator(nullptr);
        edit->setText(QString::fromStdString(member));
        edit->setValidator(new TextLimitValidator(limit, *edit));
        return true;
    }
    std::string text = edit->text().toStdString();
    if (text.size() > static_cast<std::size_t>(limit)) {
        return Fail(*edit, QString::fromUtf8(TooLongMessage).arg(limit).toStdString());
    }
    member = std::move(text);
    return true;
}

bool DialogDataExchange::Number(int id, std::int32_t& member) {
    auto* edit = FindControl<QLineEdit>(dialog, id);
    if (!saveAndValidate) {
        edit->setText(QString::number(member));
        return true;
    }
    const std::optional<std::int32_t> value = ParseInteger(edit->text());
    if (!value) {
        return Fail(*edit, IntegerMessage);
    }
    member = *value;
    return true;
}

bool DialogDataExchange::Check(int id, std::int32_t& member) {
    auto* box = FindControl<QCheckBox>(dialog, id);
    if (!saveAndValidate) {
        box->setChecked(member != 0);
        return true;
    }
    member = box->isChecked() ? 1 : 0;
    return true;
}

bool DialogDataExchange::Radio(int firstId, std::int32_t& member) {
    QButtonGroup* group = FindRadioGroup(dialog, firstId);
    const QList<QAbstractButton*> buttons = group->buttons();
    if (!saveAndValidate) {
        // An exclusive group keeps one button checked; "none" needs it lifted for a moment.
        group->setExclusive(false);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            buttons[i]->setChecked(i == member);
        }
        group->setExclusive(true);
        return true;
    }
    const auto checked = std::find_if(buttons.begin(), buttons.end(),
                                      [](QAbstractButton* b) { return b->isChecked(); });
    member = checked == buttons.end() ? -1 : static_cast<std::int32_t>(checked - buttons.begin());
    return true;
}

bool DialogDataExchange::Fail(QLineEdit& field, const std::string& message) {
    showMessage(message);
    field.setFocus(Qt::OtherFocusReason);
    field.selectAll();
    return false;
}
