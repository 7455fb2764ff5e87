// The segment line under the segment counter: one short rounded dash per slice in a row, the current one
// bright white, solved ones pink (#FF4FA3), the rest white at 30 % (shader "SegmentLine"). The recorder
// writes "_SegmentsCount" and "_SegmentID" into the material when the current slice changes; a
// "_SegmentID" outside 0..count-1 (-1 before the first slice, count when every slice is done) lights no
// dash. Every dash before "_SegmentID" counts as solved (the player moves forward only over solved
// slices); "_SolvedSegments" also marks solved slices after the current one.
#pragma once

#include <memory>

#include "platform/Renderer.h"

struct SegmentLine {
    // A material of the segment-line shader, ready to draw on a UI image (alpha blended).
    static std::shared_ptr<Material> CreateMaterial();
    // Writes the three properties the shader reads.
    static void Set(Material& material, int segmentsCount, int segmentID, int solvedSegments);
};
