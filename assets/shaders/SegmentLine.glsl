// The segment line under the segment counter: "_SegmentsCount" short rounded dashes in a row across the
// quad, centred in equal cells. Dash "_SegmentID" is bright white; dashes before it, and those before
// "_SolvedSegments", are solved and pink (#FF4FA3); the rest are white at 30 %. A "_SegmentID" outside
// 0.."_SegmentsCount"-1 (-1, or the count once every slice is done) lights no dash. Opacity times the
// vertex tint (the UI's group opacity). Blend: alpha.
#ifdef FRAGMENT
uniform int _SegmentsCount;
uniform int _SegmentID;
uniform int _SolvedSegments;
in vec2 uv;
in vec4 tint;
out vec4 fragColor;

void main() {
    int count = _SegmentsCount;
    if (count <= 0) discard;
    // Which cell, and where in it: the dash fills 70 % of its cell, as tall as the quad allows.
    float cellWidth = 1.0 / float(count);
    int index = min(int(floor(uv.x / cellWidth)), count - 1);
    float inCell = (uv.x - float(index) * cellWidth) / cellWidth;
    // In quad pixels, so the ends are round whatever the quad's proportions.
    vec2 pixels = vec2(1.0) / max(vec2(fwidth(uv.x), fwidth(uv.y)), vec2(1e-6));
    float cellPixels = cellWidth * pixels.x;
    float dashLength = cellPixels * 0.7;
    float radius = min(pixels.y * 0.5, dashLength * 0.5);
    vec2 p = vec2((inCell - 0.5) * cellPixels, (uv.y - 0.5) * pixels.y);
    // Signed distance to a capsule of half-length dashLength / 2 - radius.
    float halfLength = max(dashLength * 0.5 - radius, 0.0);
    float d = length(vec2(max(abs(p.x) - halfLength, 0.0), p.y)) - radius;
    float coverage = clamp(0.5 - d, 0.0, 1.0);
    if (coverage <= 0.0) discard;

    vec4 color = vec4(1.0, 1.0, 1.0, 0.3);
    bool solved = index < _SegmentID || index < _SolvedSegments;
    if (solved) color = vec4(1.0, 0.3098, 0.6392, 1.0);
    if (index == _SegmentID) color = vec4(1.0);
    fragColor = vec4(color.rgb, color.a * coverage) * tint;
}
#endif
