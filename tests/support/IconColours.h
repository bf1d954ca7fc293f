#pragma once

#include <QColor>
#include <QImage>

// How many pixels of `image` look red, cyan or yellow: what tells the program's picture
// (cyan rings, yellow dots) from its crossed-out form (a red X) once a desktop has scaled it.
struct IconColours {
    int red = 0;
    int cyan = 0;
    int yellow = 0;
};

inline IconColours CountIconColours(const QImage& image) {
    IconColours colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 90 && c.blue() < 90) {
                ++colours.red;
            } else if (c.red() < 90 && c.green() > 170 && c.blue() > 170) {
                ++colours.cyan;
            } else if (c.red() > 170 && c.green() > 150 && c.blue() < 90) {
                ++colours.yellow;
            }
        }
    }
    return colours;
}
