// A banner avatar: drawn where its mask set the target's alpha, which the second pass makes opaque again.
Shader "Tarvik/BannerHead"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
End
Queue 3000
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  Blend DstAlpha OneMinusDstAlpha
  ColorMask 14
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
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  ColorMask 1
  Vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0); }
  Fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
  EndPass
