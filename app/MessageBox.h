#pragma once

#include <functional>
#include <string>

class QWidget;

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// Shows a message box over `owner` and returns the button the user pressed.
using MessageBoxFunction =
    std::function<MessageAnswer(QWidget& owner, const std::string& text, MessageButtons buttons)>;

// The program's message box: the application title as caption, the exclamation icon, and
// OK or Yes and No.
MessageAnswer ApplicationMessageBox(QWidget& owner, const std::string& text,
                                    MessageButtons buttons);
