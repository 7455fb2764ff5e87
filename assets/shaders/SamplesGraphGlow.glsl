// The glow quad behind a strip (twice the strip's height): the bilinear copy of the level texture
// "_MainTex" spread as a soft halo, wider and brighter where louder. "_Color" is the glow's colour
// (#1FA8D6 for the original, #C2367A for solves), "_MainAlpha" its strength (0: no glow). The range
// "_SegmentStart".."_SegmentEnd" glows fully, the rest at 35 %. Blend: additive. The game's strips draw
// this same halo within their own pass (SamplesGraph.glsl); this is the halo as a quad of its own.
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _MainAlpha;
uniform float _SegmentStart;
uniform float _SegmentEnd;
in vec2 uv;
out vec4 fragColor;

void main() {
    float level = texture(_MainTex, vec2(uv.x, 0.5)).r;
    // 0 at the middle line, 1 at the glow quad's edges (the strip itself ends at 0.5).
    float y = abs(uv.y - 0.5) * 2.0;
    float spread = 0.08 + 0.22 * level;
    // Fades out before the quad's edges, so its rectangle never shows.
    float halo = exp(-(y * y) / (spread * spread)) * (0.3 + 0.7 * level) * (1.0 - smoothstep(0.6, 1.0, y));
    float ends = smoothstep(0.0, 0.02, uv.x) * smoothstep(0.0, 0.02, 1.0 - uv.x);
    float inRange = step(_SegmentStart, uv.x) * step(uv.x, _SegmentEnd);
    float alpha = halo * ends * mix(0.35, 1.0, inRange) * _MainAlpha * _Color.a;
    if (alpha < 0.5 / 255.0) discard;
    fragColor = vec4(_Color.rgb, alpha);
}
#endif
