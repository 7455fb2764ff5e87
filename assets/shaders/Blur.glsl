// One pass of the screen blur: a 9-tap Gaussian of "_MainTex" along both axes, read as 5 x 5 bilinear
// fetches (each pair of neighbouring taps of a row is one fetch between them, at the pair's weighted
// centre), so a pass costs 25 texture reads instead of 81. "_Params" = (screen width, screen height,
// radius in screen pixels, first-pass flag): the taps are radius / 4 pixels of the full screen apart, and
// the first pass also darkens the picture a little, so the blurred overlay reads as a backdrop. Drawn by
// Graphics::Blit; no blending.
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Params;
in vec2 uv;
out vec4 fragColor;

void main() {
    vec2 texel = (_Params.z * 0.25) / max(_Params.xy, vec2(1.0));
    // Weights 0.2270270 (centre), 0.1945946 + 0.1216216 (taps 1 and 2), 0.0540541 + 0.0162162 (3 and 4).
    const float w[3] = float[3](0.2270270, 0.3162162, 0.0702703);
    const float o[3] = float[3](0.0, 1.3846154, 3.2307692);
    vec4 sum = vec4(0.0);
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j) {
            vec2 offset = vec2(sign(float(i)) * o[abs(i)], sign(float(j)) * o[abs(j)]);
            sum += texture(_MainTex, uv + offset * texel) * (w[abs(i)] * w[abs(j)]);
        }
    float shade = mix(1.0, 0.85, clamp(_Params.w, 0.0, 1.0));
    fragColor = vec4(sum.rgb * shade, 1.0);
}
#endif
