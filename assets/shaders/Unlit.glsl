// Unlit: the texture "_MainTex" (white when not set) times the colour "_Color" and the vertex colour.
// Properties: _MainTex (texture), _Color (vec4; set it: unset reads as transparent black).
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 uv;
in vec4 tint;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv) * _Color * tint; }
#endif
