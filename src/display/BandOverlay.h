// The faint pixel grid with scanlines over the 3D band (SCENE's `img_Pixelizer`): an image across the
// canvas from its middle up, 768 units high (the menu's tips state sets its height later), drawn by the
// "Pixelizer" shader in whole screen pixels. The grid has 540 x 384 cells over the image at the design size
// (one cell per 2 x 2 units: a scanline on every other row, a fainter dot on every other column between
// them), each cell the whole number of pixels nearest to its size on screen and at least one: a texture of
// the grid stretched over the band resampled it, and at a low band (1400 x 500) the scanlines beat against
// the pixel rows into broad light and dark stripes. Main thread only.
#pragma once

#include "platform/Scene.h"

class Image;

// Builds the overlay as a child of `canvas` (an object with a Canvas) and returns its image.
Image* BuildBandOverlay(Scene& scene, GameObject* canvas);
