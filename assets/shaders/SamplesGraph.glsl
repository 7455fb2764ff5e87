// The main quad of a recording's strip: one column per pixel of the level texture "_MainTex" (level in
// red, 0..1), drawn as a bar mirrored about the strip's middle, taller and brighter where louder, with
// rounded ends. The range "_SegmentStart".."_SegmentEnd" (fractions of the width) is at full strength,
// the rest at 35 % opacity (so a dimmed part fades into the sky instead of turning darker than it). The playback marker is a thin white line at "_PlaybackValue" (0..1) across that
// range, with "_SliderAlpha" as its opacity. "_MainAlpha" scales the whole opacity; "_Color" is the
// strip's colour (cyan for the original, pink for solves). Blend: alpha.
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _MainAlpha;
uniform float _SegmentStart;
uniform float _SegmentEnd;
uniform float _PlaybackValue;
uniform float _SliderAlpha;
in vec2 uv;
out vec4 fragColor;

void main() {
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

    float inRange = step(_SegmentStart, uv.x) * step(uv.x, _SegmentEnd);
    float brightness = 0.55 + 0.45 * level;
    vec3 color = _Color.rgb * brightness;

    float marker = mix(_SegmentStart, _SegmentEnd, _PlaybackValue);
    float line = (1.0 - smoothstep(0.6 * fwidth(uv.x), 1.6 * fwidth(uv.x), abs(uv.x - marker))) * _SliderAlpha * step(y, capHeight);
    color = mix(color, vec3(1.0), line);
    float alpha = max(body * _Color.a * mix(0.35, 1.0, inRange), line) * _MainAlpha;
    // Most of the quad is empty: no blending there (the software renderer pays for every blended pixel).
    if (alpha < 0.5 / 255.0) discard;
    fragColor = vec4(color, alpha);
}
#endif
