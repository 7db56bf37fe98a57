// Separable blur: five taps of _MainTex along the global "offsets" (a step in uv), weights 1 4 6 4 1 / 16.
Shader "Tarvik/Blur"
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
    vec2 d = offsets.xy;
    fragColor = (texture(_MainTex, v_uv - 2.0 * d) + 4.0 * texture(_MainTex, v_uv - d) + 6.0 * texture(_MainTex, v_uv) +
                 4.0 * texture(_MainTex, v_uv + d) + texture(_MainTex, v_uv + 2.0 * d)) / 16.0;
}
  EndPass
