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
// bounding rectangle of the strip and that projection. The halo is the level texture "_GlowTex" read
// bilinearly, spread as a soft light, wider and brighter where louder, in "_GlowColor", its range
// "_GlowSegmentStart".."_GlowSegmentEnd" at full strength and the rest at 35 %, added to what lies
// behind; the bars are laid over it. One pass instead of two: the software renderer pays per fragment.
// The quad is cut to the height that can hold anything ("_Cut", from the loudest column: see Spectre.cpp),
// and a strip drawn as a row of pieces cuts each piece to its own columns' reach: "_VertexColor" x and y
// are how much of the strip's and the glow quad's height (from the middle line out) the piece's bars and
// halo can reach (1 on a plain quad). The pieces' inner corners keep their place across the strip; only
// the ends reach out to the halo's projection.
#ifdef VERTEX
uniform mat4 _MVP;
uniform float _GlowAlpha;
uniform vec4 _GlowScale;
uniform vec4 _GlowPosition;
// How much of the strip's (x) and the glow quad's (y) height from their middle lines outwards holds
// nothing to draw (0: draw the whole height; set by the track view from the loudest column).
uniform vec4 _Cut;
in vec3 _Position;
in vec2 _UV;
in vec4 _VertexColor;
out vec2 uv;
out vec2 glowUV;
void main() {
    vec2 corner = _UV - 0.5;
    vec2 cut = max(_Cut.xy, 1.0 - _VertexColor.xy);
    vec2 strip = vec2(corner.x, corner.y * (1.0 - clamp(cut.x, 0.0, 1.0)));
    vec2 p = strip;
    glowUV = vec2(-1.0);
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
        vec2 glowSide = vec2(corner.x, corner.y * (1.0 - clamp(cut.y, 0.0, 1.0)));
        vec2 glowCorner = c.xy + (_GlowPosition.xy + glowSide * gs - c.xy) * k;
        vec2 outer = sign(corner) * max(abs(strip), sign(corner) * glowCorner);
        p = abs(corner.x) < 0.4999 ? vec2(strip.x, outer.y) : outer;
        glowUV = (c.xy + (p - c.xy) / k - _GlowPosition.xy) / gs + 0.5;
    }
    uv = p + 0.5;
    gl_Position = _MVP * vec4(p, _Position.z, 1.0);
}
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform sampler2D _GlowTex;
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
out vec4 fragColor;

// The halo's light at a point of the glow quad (0..1 both ways), as an additive amount of colour.
vec3 Halo(vec2 at) {
    // The bilinear read, clamped at both ends, as two plain fetches and a mix (no filtering sampler).
    int w = textureSize(_GlowTex, 0).x;
    if (w < 1) return vec3(0.0);
    float fx = clamp(at.x * float(w) - 0.5, 0.0, float(w - 1));
    int i0 = int(fx);
    float level = mix(texelFetch(_GlowTex, ivec2(i0, 0), 0).r,
                      texelFetch(_GlowTex, ivec2(min(i0 + 1, w - 1), 0), 0).r, fx - float(i0));
    // 0 at the middle line, 1 at the glow quad's edges (the strip itself ends at 0.5).
    float y = abs(at.y - 0.5) * 2.0;
    float t = y / (0.08 + 0.22 * level);
    // Fades out before the quad's edges (1 - smoothstep(0.6, 1, y)), so its rectangle never shows.
    float fade = clamp(2.5 - 2.5 * y, 0.0, 1.0);
    // Both ends' ramps (smoothstep over 0.02 of the width) in one: they never overlap on a strip.
    float e = clamp(min(at.x, 1.0 - at.x) * 50.0, 0.0, 1.0);
    float inRange = at.x >= _GlowSegmentStart && at.x <= _GlowSegmentEnd ? 1.0 : 0.35;
    float alpha = exp2(-1.442695 * t * t) * (0.3 + 0.7 * level) * (fade * fade * (3.0 - 2.0 * fade)) *
                  (e * e * (3.0 - 2.0 * e)) * inRange * (_GlowAlpha * _GlowColor.a);
    return alpha < 0.5 / 255.0 ? vec3(0.0) : _GlowColor.rgb * alpha;
}

void main() {
    vec3 glow = vec3(0.0);
    if (_GlowAlpha > 0.0 && abs(glowUV.y - 0.5) < 0.5 && abs(glowUV.x - 0.5) < 0.5) glow = Halo(glowUV);

    // The point read as a plain fetch (the same texel, clamped at both ends).
    int columns = textureSize(_MainTex, 0).x;
    float level = columns < 1 ? 0.0 :
        texelFetch(_MainTex, ivec2(clamp(int(floor(uv.x * float(columns))), 0, columns - 1), 0), 0).r;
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
