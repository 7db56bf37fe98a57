// The lobby backdrop's blur: seven taps of _MainTex along the global step "offsets" (uv units), binomial
// weights summing to 1. Run horizontally, then vertically.
Shader "Hidden/WindowBlur"
Properties
  _MainTex Texture white
End
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  Vertex
out vec2 v_uv;
void main() {
    v_uv = a_uv0;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform vec4 offsets;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec2 d = offsets.xy;
    vec4 c = texture(_MainTex, v_uv) * (20.0 / 64.0);
    c += (texture(_MainTex, v_uv + d) + texture(_MainTex, v_uv - d)) * (15.0 / 64.0);
    c += (texture(_MainTex, v_uv + 2.0 * d) + texture(_MainTex, v_uv - 2.0 * d)) * (6.0 / 64.0);
    c += (texture(_MainTex, v_uv + 3.0 * d) + texture(_MainTex, v_uv - 3.0 * d)) * (1.0 / 64.0);
    fragColor = c;
}
  EndPass
