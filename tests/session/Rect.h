#pragma once

/// A window's rectangle in window pixels.
struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    double centreX() const { return x + w / 2.0; }
    double centreY() const { return y + h / 2.0; }
};
