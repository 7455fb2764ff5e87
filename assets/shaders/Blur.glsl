// One pass of the screen blur: a 9-tap Gaussian of "_MainTex" along both axes. "_Params" = (screen
// width, screen height, radius in screen pixels, first-pass flag): the taps reach radius / 4 pixels of
// the full screen, and the first pass also darkens the picture a little, so the blurred overlay reads as
// a backdrop. Drawn by Graphics::Blit; no blending.
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Params;
in vec2 uv;
out vec4 fragColor;

void main() {
    vec2 texel = (_Params.z * 0.25) / max(_Params.xy, vec2(1.0));
    const float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);
    vec4 sum = texture(_MainTex, uv) * w[0] * w[0];
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j) {
            if (i == 0 && j == 0) continue;
            sum += texture(_MainTex, uv + vec2(float(i), float(j)) * texel) * w[abs(i)] * w[abs(j)];
        }
    float shade = mix(1.0, 0.85, clamp(_Params.w, 0.0, 1.0));
    fragColor = vec4(sum.rgb * shade, 1.0);
}
#endif
