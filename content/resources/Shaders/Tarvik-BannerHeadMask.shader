// A banner avatar's mask: writes the mask texture's alpha into the target's alpha only (the avatar drawn next
// shows where it is set).
Shader "Tarvik/BannerHeadMask"
Properties
  _MainTex Texture white
End
Queue 3000
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  ColorMask 1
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
void main() { fragColor = vec4(0.0, 0.0, 0.0, texture(_MainTex, v_uv).a); }
  EndPass
