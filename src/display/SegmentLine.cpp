/*
 * Creates the material that draws the row of dashes and writes the slice count, current slice and
 * solved count its shader reads.
 */
#include "display/SegmentLine.h"

std::shared_ptr<Material> SegmentLine::CreateMaterial() {
    auto material = Material::Create("SegmentLine");
    material->name = "SegmentLine";
    material->blend = BlendMode::Alpha;
    material->renderQueue = RenderQueue::Overlay;
    // Until Set is called: no slices and no current one.
    material->SetInt("_SegmentsCount", 0);
    material->SetInt("_SegmentID", -1);
    material->SetInt("_SolvedSegments", 0);
    return material;
}

void SegmentLine::Set(Material& material, int segmentsCount, int segmentID, int solvedSegments) {
    material.SetInt("_SegmentsCount", segmentsCount);
    material.SetInt("_SegmentID", segmentID);
    material.SetInt("_SolvedSegments", solvedSegments);
}
