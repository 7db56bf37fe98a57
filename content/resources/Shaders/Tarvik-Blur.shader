// Separable blur along the global "offsets" (a step in uv): the 1 4 6 4 1 / 16 kernel in three filtered taps.
// Also the lobby backdrop's blur (run horizontally, then vertically).
Shader "Tarvik/Blur"
Alias "Hidden/WindowBlur"
Properties
  _MainTex Texture white
End
Pass "Blur"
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
    // The outer pairs (4 at d, 1 at 2d) as one filtered tap each at 1.2d.
    vec2 d = offsets.xy * 1.2;
    fragColor = (5.0 * texture(_MainTex, v_uv - d) + 6.0 * texture(_MainTex, v_uv) + 5.0 * texture(_MainTex, v_uv + d)) / 16.0;
}
  EndPass
