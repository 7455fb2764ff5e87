// The faint retro-screen overlay over the 3D band: a pixel grid and scanlines in screen pixels, white at
// opacity "_Alpha" (keep it at 0.15 or less), cells of "_CellSize" pixels (4 when not set). Blend: alpha.
#ifdef FRAGMENT
uniform float _Alpha;
uniform float _CellSize;
in vec4 tint;
out vec4 fragColor;
void main() {
    float cell = _CellSize > 0.0 ? _CellSize : 4.0;
    vec2 p = mod(gl_FragCoord.xy, cell);
    float grid = max(step(cell - 1.0, p.x), step(cell - 1.0, p.y));
    float scan = step(cell * 0.5, p.y) * 0.5;
    fragColor = vec4(1.0, 1.0, 1.0, clamp(max(grid, scan) * _Alpha, 0.0, 0.15)) * tint;
}
#endif
