#pragma once

// How large the GUI's text is drawn: at 96 dots per inch the sizes it was made with; on a denser screen larger, so
// that it reads at the same size.

/// The dots per inch the GUI's sizes were made for.
constexpr double kBaseDpi = 96;
/// The range of a scale a person may give (--scale, scale = ...).
constexpr double kSmallestGuiScale = 0.5, kLargestGuiScale = 4;

/// The screen's dots per inch from its width in pixels and millimetres; 0 when either is unknown (0 or less).
double screenDpi(int pixels, int millimetres);

/// The text scale for a screen of `dpi`: dpi / 96 in quarter steps, never below 1 (a coarse screen keeps the made
/// sizes) and at most 3; 1 when the DPI is unknown (0) or absurd (below 50 or above 500: a screen that reports a
/// wrong size).
double guiScaleForDpi(double dpi);
