// Plain copy of _MainTex over the whole target.
Shader "Tarvik/Copy"
Properties
  _MainTex Texture white
End
Pass "Copy"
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
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
  EndPass
