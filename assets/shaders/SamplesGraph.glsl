// The main quad of a recording's strip: one column per pixel of the level texture "_MainTex" (level in
// red, 0..1), drawn as a bar mirrored about the strip's middle, taller and brighter where louder, with
// rounded ends. The range "_SegmentStart".."_SegmentEnd" (fractions of the width) is at full strength,
// the rest at 35 % opacity (so a dimmed part fades into the sky instead of turning darker than it). The
// playback marker is a thin white line at "_PlaybackValue" (0..1) across that range, as tall as the bar
// under it, with "_SliderAlpha" as its opacity. "_MainAlpha" scales the whole opacity; "_Color" is the
// strip's colour (cyan for the original, pink for solves). Blend: premultiplied.
//
// The strip's soft halo is drawn in the same pass, behind the bars, when "_GlowAlpha" is above 0: the
// glow quad's rectangle ("_GlowScale" x/y and "_GlowPosition" x/y/z in the strip's own space, a plane
// parallel to the strip and farther from the camera) is projected onto the strip's plane through the
// camera, so the halo lands on the same pixels as a quad of its own would, and the quad drawn is the
// bounding rectangle of the strip and that projection. The halo is the glow's level (the bilinear level
// texture of the glow quad, carried by the strip's column mesh: see Spectre.cpp) spread as a soft light,
// wider and brighter where louder, in "_GlowColor", its range
// "_GlowSegmentStart".."_GlowSegmentEnd" at full strength and the rest at 35 %, added to what lies
// behind; the bars are laid over it. One pass instead of two: the software renderer pays per fragment.
#ifdef VERTEX
uniform mat4 _MVP;
uniform float _GlowAlpha;
uniform vec4 _GlowScale;
uniform vec4 _GlowPosition;
in vec3 _Position;
in vec2 _UV;
in vec4 _VertexColor;
out vec2 uv;
out vec2 glowUV;
out float glowLevel;
void main() {
    // The strip's column mesh (see Spectre.cpp): _UV.x is the station's place on the glow quad, _UV.y
    // the bottom (0) or top (1), _VertexColor.r the glow's level there and .g 1 at the strip's two ends.
    // A plain quad (colour white: four ends) draws the bounding rectangle with the level 1.
    vec2 corner = _UV - 0.5;
    float end = _VertexColor.g;
    vec2 p = corner;
    glowUV = vec2(-1.0);
    glowLevel = _VertexColor.r;
    if (_GlowAlpha > 0.0) {
        vec2 gs = _GlowScale.xy;
        // Through the camera's centre (the point the projection sends to w = 0) the glow's plane maps
        // onto the strip's by a scaling about that centre; an orthographic camera maps it unchanged.
        vec4 centre = inverse(_MVP) * vec4(0.0, 0.0, 1.0, 0.0);
        vec3 c = vec3(0.0);
        float k = 1.0;
        if (abs(centre.w) > 1e-7) {
            c = centre.xyz / centre.w;
            float d = _GlowPosition.z - c.z;
            if (abs(d) > 1e-6 && -c.z / d > 0.0) k = -c.z / d;
        }
        vec2 glowCorner = c.xy + (_GlowPosition.xy + corner * gs - c.xy) * k;
        // The drawn rectangle bounds both the strip and the glow's projection: the ends reach the
        // farther of the two edges, every other station sits where its column lies in the glow.
        p.y = sign(corner.y) * max(abs(corner.y), sign(corner.y) * glowCorner.y);
        p.x = glowCorner.x;
        if (end > 0.5) p.x = corner.x < 0.0 ? min(-0.5, glowCorner.x) : max(0.5, glowCorner.x);
        glowUV = (c.xy + (p - c.xy) / k - _GlowPosition.xy) / gs + 0.5;
    }
    uv = p + 0.5;
    gl_Position = _MVP * vec4(p, _Position.z, 1.0);
}
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _MainAlpha;
uniform float _SegmentStart;
uniform float _SegmentEnd;
uniform float _PlaybackValue;
uniform float _SliderAlpha;
uniform vec4 _GlowColor;
uniform float _GlowAlpha;
uniform float _GlowSegmentStart;
uniform float _GlowSegmentEnd;
in vec2 uv;
in vec2 glowUV;
in float glowLevel;
out vec4 fragColor;

// The halo's light at a point of the glow quad (0..1 both ways), as an additive amount of colour.
vec3 Halo(vec2 at, float level) {
    // 0 at the middle line, 1 at the glow quad's edges (the strip itself ends at 0.5).
    float y = abs(at.y - 0.5) * 2.0;
    float spread = 0.08 + 0.22 * level;
    // Fades out before the quad's edges, so its rectangle never shows.
    float halo = exp(-(y * y) / (spread * spread)) * (0.3 + 0.7 * level) * (1.0 - smoothstep(0.6, 1.0, y));
    float ends = smoothstep(0.0, 0.02, at.x) * smoothstep(0.0, 0.02, 1.0 - at.x);
    float inRange = step(_GlowSegmentStart, at.x) * step(at.x, _GlowSegmentEnd);
    float alpha = halo * ends * mix(0.35, 1.0, inRange) * _GlowAlpha * _GlowColor.a;
    return alpha < 0.5 / 255.0 ? vec3(0.0) : _GlowColor.rgb * alpha;
}

void main() {
    vec3 glow = vec3(0.0);
    if (_GlowAlpha > 0.0 && abs(glowUV.y - 0.5) < 0.5 && abs(glowUV.x - 0.5) < 0.5) glow = Halo(glowUV, glowLevel);

    float level = texture(_MainTex, vec2(uv.x, 0.5)).r;
    // Distance from the middle line, 0 there and 1 at the quad's top and bottom edges.
    float y = abs(uv.y - 0.5) * 2.0;
    float fy = max(fwidth(y), 1e-4);
    // Rounded ends: within half the strip's height of either end the bar fits inside a half circle.
    float endRadius = 0.5 * fwidth(uv.x) / max(fwidth(uv.y), 1e-6);
    float fromEnd = min(uv.x, 1.0 - uv.x);
    float r = clamp(1.0 - fromEnd / max(endRadius, 1e-6), 0.0, 1.0);
    float capHeight = sqrt(max(1.0 - r * r, 0.0));
    float height = min(max(level, 0.04), capHeight);
    float body = 1.0 - smoothstep(height - fy, height + fy, y);
    // The quad drawn may reach past the strip's own rectangle (the halo's): no bar out there.
    float inside = step(0.0, uv.x) * step(uv.x, 1.0) * step(y, 1.0);

    float inRange = step(_SegmentStart, uv.x) * step(uv.x, _SegmentEnd);
    float brightness = 0.55 + 0.45 * level;
    vec3 color = _Color.rgb * brightness;

    float marker = mix(_SegmentStart, _SegmentEnd, _PlaybackValue);
    // The marker is as tall as the bar it passes (a little over it, never lower than a tenth of the
    // strip): drawn across the strip's whole height it ran over whatever lies above and below the bars.
    float lineHeight = min(max(height + 0.05, 0.1), capHeight);
    float line = (1.0 - smoothstep(0.6 * fwidth(uv.x), 1.6 * fwidth(uv.x), abs(uv.x - marker))) *
                 _SliderAlpha * step(y, lineHeight);
    color = mix(color, vec3(1.0), line);
    float alpha = max(body * _Color.a * mix(0.35, 1.0, inRange), line) * _MainAlpha * inside;
    if (alpha < 0.5 / 255.0) alpha = 0.0;
    // Most of the quad is empty: no blending there (the software renderer pays for every blended pixel).
    if (alpha == 0.0 && glow == vec3(0.0)) discard;
    fragColor = vec4(color * alpha + glow * (1.0 - alpha), alpha);
}
#endif
