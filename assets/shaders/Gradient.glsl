// A vertical gradient from "_ColorBottom" (uv.y = 0) to "_ColorTop" (uv.y = 1), for the night sky behind
// everything (#1D2A5C at the bottom, #0B1026 at the top). No texture. Blend: opaque.
#ifdef FRAGMENT
uniform vec4 _ColorTop;
uniform vec4 _ColorBottom;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = mix(_ColorBottom, _ColorTop, clamp(uv.y, 0.0, 1.0)); }
#endif
