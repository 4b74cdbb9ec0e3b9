#pragma once

// The IR pointer tracker: turns the camera's dots into a pointer on the screen and a depth, once per frame.
// Free of engine and kit types. All floating-point steps are single precision, in the order written, because
// the pointer lands on whole pixels and another rounding moves it by one now and then.

#include <cstdint>

/// The IR camera's image in pixels: x 0..1023, y 0..767.
constexpr std::int32_t kIrCameraWidth = 1024;
/// See kIrCameraWidth.
constexpr std::int32_t kIrCameraHeight = 768;
/// The screen box the tracker accepts dots in, centred in the image and then moved by the bar offset, camera pixels:
/// 4:3 (560 x 420) and 16:9 (660 x 370).
constexpr std::int32_t kIrBoxWidth4x3 = 560;
/// See kIrBoxWidth4x3.
constexpr std::int32_t kIrBoxHeight4x3 = 420;
/// See kIrBoxWidth4x3.
constexpr std::int32_t kIrBoxWidth16x9 = 660;
/// See kIrBoxWidth4x3.
constexpr std::int32_t kIrBoxHeight16x9 = 370;
/// The 4:3 box's offset in y with the bar above the screen (below: kIrBarBelowOffset4x3), camera pixels.
constexpr std::int32_t kIrBarAboveOffset4x3 = 110;
/// See kIrBarAboveOffset4x3.
constexpr std::int32_t kIrBarBelowOffset4x3 = -140;
/// The 16:9 box's offset in y with the bar above the screen (below: kIrBarBelowOffset16x9), camera pixels.
constexpr std::int32_t kIrBarAboveOffset16x9 = 115;
/// See kIrBarAboveOffset16x9.
constexpr std::int32_t kIrBarBelowOffset16x9 = -85;

/// One camera dot.
struct IrDot
{
    std::uint8_t visible = 0; ///< seen this frame (0 or 1)
    std::uint32_t x = 0;      ///< x after roll cancelling, camera pixels (may wrap below 0)
    std::uint32_t y = 0;      ///< y after roll cancelling, camera pixels
    std::int16_t rx = 0;      ///< x as fed, camera pixels, already mirrored (1024 - raw x)
    std::int16_t ry = 0;      ///< y as fed, camera pixels
    std::uint8_t order = 0;   ///< 0 not ranked; 1..4 rank by x, 1 the leftmost
};

/// The tracker record. Zero-initialise it (`IrTracker tracker{}`), then configure it.
struct IrTracker
{
    float roll = 0;                  ///< input: the remote's roll in degrees, set before each update
    IrDot dots[4];                   ///< the four camera dots
    std::uint8_t numDots = 0;        ///< visible dots at the last update, 0..4
    std::int32_t aspect = 0;         ///< screen box shape: 0 = 4:3, 1 = 16:9
    std::int32_t barPosition = 0;    ///< 0 = sensor bar above the screen, 1 = below
    std::int32_t vres[2] = {0, 0};   ///< virtual resolution (width, height) of the pointer
    std::int32_t offset[2] = {0, 0}; ///< box correction (x, y), camera pixels
    std::int32_t state = 0;          ///< 0 = no pair seen since all dots were last lost; 2 = a pair seen
    std::int32_t x = 0;              ///< output: pointer x in virtual-resolution units
    std::int32_t y = 0;              ///< output: pointer y in virtual-resolution units
    float distance = 0;              ///< camera-pixel distance between the first two visible dots
    float z = 0;                     ///< output: depth, 1023 - distance
};

/// Where the smoothed depth starts.
constexpr float kStartSmoothedDepth = 75.0f;

/// Records the bar position; for 0 and 1 also sets the box offset for the current aspect. Null: nothing.
void setBarPosition(IrTracker* tracker, std::int32_t position);
/// 4:3 screen box, virtual resolution the box's 560 x 420, offsets re-derived from the bar position. Null: nothing.
void setScreen4x3(IrTracker* tracker);
/// 16:9 screen box, virtual resolution the box's 660 x 370, offsets re-derived from the bar position. Null: nothing.
void setScreen16x9(IrTracker* tracker);
/// The per-frame update from the fed dots and roll. Null: nothing.
void updateIrTracker(IrTracker* tracker);
/// Depth smoothing after an update: with two or more dots the smoothed depth moves 5 % of the way to `z`; with
/// fewer it stays. Returns the new smoothed depth.
float smoothIrDepth(float smoothedDepth, const IrTracker& tracker);
