// Opaque, unlit: the texture times _Color.
Shader "Unlit/Texture"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
End
Queue 2000
Pass
  Vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main() {
    v_uv = a_uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
  EndPass
