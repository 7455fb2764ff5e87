// The faint retro-screen overlay over the 3D band (see display/BandOverlay.h): a scanline on every other
// row of cells and a fainter dot on every other column between them, white at 30 / 255 and 10 / 255 times
// the image's tint. "_GridSize" is the number of cells (x, y) across the image at the band's design size;
// each cell is drawn as the whole number of screen pixels nearest to its size there, at least one: the
// pattern resampled to a band of another height (a texture of it stretched over 200 pixels, as at
// 1400 x 500) beat against the pixel rows into broad light and dark stripes. Blend: alpha.
#ifdef FRAGMENT
uniform vec4 _GridSize;
in vec2 uv;
in vec4 tint;
out vec4 fragColor;
// The grid's opacity at a cell (whole cell numbers, screen-aligned).
float Grid(vec2 cell) {
    return mod(cell.y, 2.0) > 0.5 ? 30.0 / 255.0 : (mod(cell.x, 2.0) < 0.5 ? 10.0 / 255.0 : 0.0);
}

void main() {
    float cells = _GridSize.y > 0.0 ? _GridSize.y : 384.0;
    float perCell = max(1.0, floor(1.0 / max(abs(dFdy(uv.y)) * cells, 1e-6) + 0.5));
    // Between cell centres the opacity is mixed as a magnified texture's filter would: with one pixel a
    // cell every pixel is a cell's own, with two the 3 : 1 mixes of a band twice the design size.
    vec2 q = gl_FragCoord.xy / perCell - 0.5;
    vec2 c = floor(q);
    vec2 f = q - c;
    float alpha = mix(mix(Grid(c), Grid(c + vec2(1.0, 0.0)), f.x),
                      mix(Grid(c + vec2(0.0, 1.0)), Grid(c + vec2(1.0, 1.0)), f.x), f.y);
    fragColor = vec4(1.0, 1.0, 1.0, alpha) * tint;
}
#endif
