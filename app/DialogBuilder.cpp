#include "DialogBuilder.h"

#include "Icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

namespace {

constexpr int IconSize = 32;

// The box of a check box or radio button and its text are as far apart as the templates
// were laid out for; the wider gap of some styles would cut off the end of a long text.
class TemplateControlStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) {
            return std::min(QProxyStyle::pixelMetric(metric, option, widget), 3);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

bool Has(ControlStyle style, ControlStyle flag) {
    return (style & flag) != 0;
}

// A label without NoPrefix takes "&" as the mark of a mnemonic and "&&" as an ampersand.
QString LabelText(const ControlTemplate& control) {
    QString text = QString::fromUtf8(control.text);
    if (Has(control.style, NoPrefix)) {
        return text;
    }
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

Qt::ScrollBarPolicy EditScrollBar(bool present) {
    return present ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

Qt::ScrollBarPolicy ListScrollBar(bool present) {
    return present ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
}

QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent) {
    if (!Has(control.style, MultiLine)) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(Has(control.style, Border));
        edit->setReadOnly(Has(control.style, ReadOnly));
        if (Has(control.style, Password)) {
            edit->setEchoMode(QLineEdit::Password);
        }
        return edit;
    }
    auto* edit = new QPlainTextEdit(parent);
    edit->setFrameShape(Has(control.style, Border) ? QFrame::StyledPanel : QFrame::NoFrame);
    edit->setReadOnly(Has(control.style, ReadOnly));
    edit->setLineWrapMode(Has(control.style, AutoHScroll) ? QPlainTextEdit::NoWrap
                                                          : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(EditScrollBar(Has(control.style, VScroll)));
    edit->setHorizontalScrollBarPolicy(EditScrollBar(Has(control.style, HScroll)));
    edit->setTabChangesFocus(true);
    return edit;
}

QWidget* MakeListBox(const ControlTemplate& control, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(Has(control.style, Sort));
    list->setFrameShape(Has(control.style, Border) ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(ListScrollBar(Has(control.style, VScroll)));
    list->setHorizontalScrollBarPolicy(ListScrollBar(Has(control.style, HScroll)));
    return list;
}

QWidget* MakeDropDownList(const ControlTemplate& control, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->setProperty(SortedListProperty, Has(control.style, Sort));
    // The opened list shows every depth at once: none of them scrolls away.
    list->setMaxVisibleItems(16);
    return list;
}

QWidget* MakeGroupBox(const ControlTemplate& control, QWidget* parent) {
    auto* box = new QGroupBox(LabelText(control), parent);
    // A frame drawn behind the controls: clicks go through it to the dialog.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

QWidget* MakeLabel(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(LabelText(control), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* MakeIcon(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(LoadIconResource(control.resourceId).pixmap(IconSize, IconSize));
    return label;
}

QWidget* MakeGrayRect(QWidget* parent) {
    auto* rect = new QFrame(parent);
    rect->setFrameShape(QFrame::NoFrame);
    rect->setBackgroundRole(QPalette::Mid);
    rect->setAutoFillBackground(true);
    return rect;
}

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        return new QPushButton(text, parent);
    case ControlKind::EditText:
        return MakeEdit(control, parent);
    case ControlKind::AutoCheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::AutoRadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::ListBox:
        return MakeListBox(control, parent);
    case ControlKind::DropDownList:
        return MakeDropDownList(control, parent);
    case ControlKind::GroupBox:
        return MakeGroupBox(control, parent);
    case ControlKind::LText:
        return MakeLabel(control, parent);
    case ControlKind::Icon:
        return MakeIcon(control, parent);
    case ControlKind::GrayRect:
        return MakeGrayRect(parent);
    }
    return MakeLabel(control, parent);
}

bool TakesFocus(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::EditText:
    case ControlKind::AutoCheckBox:
    case ControlKind::AutoRadioButton:
    case ControlKind::ListBox:
    case ControlKind::DropDownList:
        return true;
    default:
        return false;
    }
}

// Qt moves between the buttons of a radio group by the arrow keys only among buttons that
// Tab reaches, so every radio button keeps the strong focus.
Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& control) {
    if (Has(control.style, TabStop) || control.kind == ControlKind::AutoRadioButton) {
        return Qt::StrongFocus;
    }
    return Qt::ClickFocus;
}

Qt::WindowFlags WindowFlagsOf(DialogStyle style) {
    Qt::WindowFlags flags = (style & AppWindow) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if (style & Caption) {
        flags |= Qt::WindowTitleHint;
    }
    if (style & SysMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (style & MinimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

// Radio buttons from one with the Group style up to the next control that is no radio
// button or starts a group of its own.
class RadioGroups {
public:
    explicit RadioGroups(QDialog& dialog) : dialog(dialog) {}

    void Add(const ControlTemplate& control, QWidget* widget) {
        if (control.kind != ControlKind::AutoRadioButton) {
            current = nullptr;
            return;
        }
        if (current == nullptr || Has(control.style, Group)) {
            current = new QButtonGroup(&dialog);
            current->setObjectName(ControlName(control.id));
        }
        current->addButton(static_cast<QRadioButton*>(widget), control.id);
    }

private:
    QDialog& dialog;
    QButtonGroup* current = nullptr;
};

} // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                 "abcdefghijklmnopqrstuvwxyz"));
    return {(alphabetWidth + 26) / 52, metrics.height()};
}

QRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits units) {
    // Edges are converted, not sizes, so that controls that touch in units touch on screen.
    const auto toX = [&](int value) { return (value * units.averageCharWidth + 2) / 4; };
    const auto toY = [&](int value) { return (value * units.charHeight + 4) / 8; };
    const int left = toX(x);
    const int top = toY(y);
    return {left, top, toX(x + width) - left, toY(y + height) - top};
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    QFont font(QString::fromUtf8(dialogTemplate.fontName), dialogTemplate.pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QString ControlName(int id) {
    return QString::number(id);
}

void BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate) {
    dialog.setWindowFlags(WindowFlagsOf(dialogTemplate.style));
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    dialog.setFont(DialogFont(dialogTemplate));
    const DialogBaseUnits units = BaseUnitsOf(dialog.font());
    const QSize size =
        DialogUnitsToPixels(0, 0, dialogTemplate.width, dialogTemplate.height, units).size();
    if (dialogTemplate.style & ThickFrame) {
        dialog.setMinimumSize(size);
        dialog.resize(size);
    } else {
        dialog.setFixedSize(size);
    }

    RadioGroups radioGroups(dialog);
    std::vector<QWidget*> groupBoxes;
    std::vector<QAbstractButton*> buttonsWithBox;
    QWidget* previousInTabOrder = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = MakeControl(control, &dialog);
        QRect geometry =
            DialogUnitsToPixels(control.x, control.y, control.width, control.height, units);
        if (control.kind == ControlKind::Icon) {
            geometry.setSize({IconSize, IconSize});
        }
        widget->setGeometry(geometry);
        if (control.id != StaticId) {
            widget->setObjectName(ControlName(control.id));
        }
        if (control.kind == ControlKind::DefPushButton || control.kind == ControlKind::PushButton) {
            static_cast<QPushButton*>(widget)->setDefault(control.id == 1);
        }
        if (control.kind == ControlKind::GroupBox) {
            groupBoxes.push_back(widget);
        }
        if (control.kind == ControlKind::AutoCheckBox ||
            control.kind == ControlKind::AutoRadioButton) {
            buttonsWithBox.push_back(static_cast<QAbstractButton*>(widget));
        }
        radioGroups.Add(control, widget);
        if (TakesFocus(control.kind)) {
            widget->setFocusPolicy(FocusPolicyOf(control));
            if (previousInTabOrder != nullptr) {
                QWidget::setTabOrder(previousInTabOrder, widget);
            }
            previousInTabOrder = widget;
        }
    }
    // Group boxes are drawn behind the controls they hold.
    for (QWidget* box : groupBoxes) {
        box->lower();
    }
    // Made after the controls, the style is destroyed after them.
    auto* style = new TemplateControlStyle;
    style->setParent(&dialog);
    for (QAbstractButton* button : buttonsWithBox) {
        button->setStyle(style);
    }
}

QButtonGroup* FindRadioGroup(const QWidget& dialog, int firstId) {
    return dialog.findChild<QButtonGroup*>(ControlName(firstId), Qt::FindDirectChildrenOnly);
}
