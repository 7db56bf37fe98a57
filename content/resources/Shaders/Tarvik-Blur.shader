// Separable blur along the global "offsets" (a step in uv): two filtered taps at 0.75 steps either side, so that
// half, one and two texel steps all mix the centre with its neighbours (3 10 3 / 16, 3 2 3 / 8, 1 1 0 1 1 / 4)
// and never skip pixels. Also the lobby backdrop's blur.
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
    vec2 d = offsets.xy * 0.75;
    fragColor = 0.5 * (texture(_MainTex, v_uv - d) + texture(_MainTex, v_uv + d));
}
  EndPass
