#pragma once

#include <span>

// Dialog templates in the manner of a resource script: each control with its id, kind,
// style, text and rectangle in dialog units, in template order. Template order is also the
// tab order of the dialog. The ids are those of ControlIds.h.

// A control without an id of its own (labels, frames, group boxes).
inline constexpr int StaticId = -1;

enum class ControlKind {
    PushButton,
    DefPushButton,
    EditText,
    AutoCheckBox,
    AutoRadioButton,
    ListBox,
    DropDownList, // a list that shows its chosen entry and opens below it
    GroupBox,
    LText,    // a left-aligned label
    Icon,     // an icon resource, shown at its own size
    GrayRect, // a filled grey rectangle
};

// Control styles. Flags that have no effect on this platform are kept so that a template
// reads as written.
enum ControlStyle : unsigned {
    NoStyle = 0,
    Group = 1u << 0,       // starts a group of radio buttons
    TabStop = 1u << 1,     // reached by the Tab key
    Password = 1u << 2,    // shows its characters masked
    MultiLine = 1u << 3,   // edit with several lines
    ReadOnly = 1u << 4,    // edit the user cannot change
    AutoVScroll = 1u << 5, // multi-line edit scrolls up when the text fills it
    AutoHScroll = 1u << 6, // edit scrolls sideways; a multi-line one then does not wrap
    WantReturn = 1u << 7,  // Enter makes a new line in a multi-line edit
    VScroll = 1u << 8,     // vertical scroll bar
    HScroll = 1u << 9,     // horizontal scroll bar
    NoHideSel = 1u << 10,  // selection shown while another control has the focus
    Sort = 1u << 11,       // list keeps its entries sorted by text
    Notify = 1u << 12,     // list box reports clicks and double-clicks
    Border = 1u << 13,     // thin frame
    NoPrefix = 1u << 14,   // label shows ampersands as typed
};

constexpr ControlStyle operator|(ControlStyle a, ControlStyle b) {
    return static_cast<ControlStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct ControlTemplate {
    int id;
    ControlKind kind;
    ControlStyle style;
    const char* text; // UTF-8; for an icon the empty text
    int x, y, width, height;
    int resourceId = 0; // the icon resource of an Icon control
};

// Dialog styles.
enum DialogStyle : unsigned {
    Caption = 1u << 0,
    SysMenu = 1u << 1,
    MinimizeBox = 1u << 2,
    ModalFrame = 1u << 3,
    Center = 1u << 4,     // centred on the screen rather than on its owner
    AppWindow = 1u << 5,  // a top-level window with its own taskbar button
    ThickFrame = 1u << 6, // can be made larger than the template, never smaller
};

constexpr DialogStyle operator|(DialogStyle a, DialogStyle b) {
    return static_cast<DialogStyle>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct DialogTemplate {
    int id;
    DialogStyle style;
    const char* caption;
    int width, height; // client area, in dialog units
    const char* fontName;
    int pointSize;
    std::span<const ControlTemplate> controls;
};

// Dialog resources of the program.
inline constexpr int DialogAbout = 100;
inline constexpr int DialogMain = 102;
inline constexpr int DialogSelectWindow = 144;

// The template `dialogId`, or null when there is no such dialog.
const DialogTemplate* FindDialogTemplate(int dialogId);
