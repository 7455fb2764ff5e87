// The finish marker: a gold ring ("_Color", #FFD34D) with a halo whose strength is "_Glow" (flickers
// 0.8..1 times the show ramp), the whole at opacity "_Alpha". Drawn on a unit quad. Blend: alpha.
#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Glow;
uniform float _Alpha;
in vec2 uv;
out vec4 fragColor;

void main() {
    // Distance from the centre: 1 at the quad's inscribed circle.
    float d = length(uv - 0.5) * 2.0;
    float fd = max(fwidth(d), 1e-4);
    float ring = smoothstep(0.45 - fd, 0.45 + fd, d) * (1.0 - smoothstep(0.6 - fd, 0.6 + fd, d));
    float halo = exp(-pow((d - 0.525) / 0.22, 2.0)) * _Glow;
    float alpha = clamp(ring + halo * 0.8, 0.0, 1.0) * _Alpha;
    vec3 color = mix(_Color.rgb, vec3(1.0, 0.95, 0.8), ring * 0.3);
    fragColor = vec4(color, alpha);
}
#endif
