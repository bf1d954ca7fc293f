#pragma once

#include <QString>

// The parts of the notification-area icon that tell how the publishing goes.
class PublishIconSurface {
public:
    virtual ~PublishIconSurface() = default;

    virtual void SetTip(const QString& tip) = 0;
    // The warning picture in place of the icon's own while `warning`, the own one again after.
    virtual void SetWarningPicture(bool warning) = 0;
    // A desktop notification from the icon.
    virtual void ShowMessage(const QString& title, const QString& text) = 0;
};
