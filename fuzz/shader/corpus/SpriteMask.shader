// Writes a sprite mask's bit (_Stencil) into the stencil where its sprite is opaque enough; draws no colour.
Shader "Hidden/SpriteMask"
Properties
  _MainTex Texture white
  _Stencil Float 1
  _Cutoff Float 0.2
End
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  ColorMask 0
  Stencil Ref [_Stencil] Comp Always Pass Replace WriteMask [_Stencil]
  Vertex
out vec2 v_uv;
void main() {
    v_uv = a_uv0;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform float _Cutoff;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    if (texture(_MainTex, v_uv).a <= _Cutoff) discard;
    fragColor = vec4(0.0);
}
  EndPass
