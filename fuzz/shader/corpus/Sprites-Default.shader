// Sprites: texture times vertex colour times _Color, alpha blended; stencil for sprite masks.
Shader "Sprites/Default"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
  _StencilComp Float 8
  _Stencil Float 0
  _StencilOp Float 0
End
Queue 3000
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  Blend SrcAlpha OneMinusSrcAlpha
  Stencil Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp]
  Vertex
uniform vec4 _Color;
out vec4 v_color;
out vec2 v_uv;
void main() {
    v_color = a_color * _Color;
    v_uv = a_uv0;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
in vec4 v_color;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color;
    if (c.a <= 0.001) discard;
    fragColor = c;
}
  EndPass
