#pragma once

#include <functional>
#include <string>

class QWidget;

enum class MessageButtons { Ok, YesNo, SaveDiscardCancel };
enum class MessageAnswer { Ok, Yes, No, Save, Discard, Cancel };

// Shows a message box over `owner` and returns the button the user pressed.
using MessageBoxFunction =
    std::function<MessageAnswer(QWidget& owner, const std::string& text, MessageButtons buttons)>;

// The program's message box: the main window's title as caption, the exclamation icon, and
// OK, Yes and No, or Save, Discard and Cancel. Closed without a button, it answers OK, No or
// Cancel.
MessageAnswer ApplicationMessageBox(QWidget& owner, const std::string& text,
                                    MessageButtons buttons);
