// The UI graphics' shader: vertex colour times _Color times the texture, clipped to _ClipRect (canvas space)
// when a RectMask2D applies, stencil from the masks.
Shader "UI/Default"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
  _StencilComp Float 8
  _Stencil Float 0
  _StencilOp Float 0
  _StencilWriteMask Float 255
  _StencilReadMask Float 255
  _ColorMask Float 15
  _ClipRect Vector -32767 -32767 32767 32767
End
Queue 3000
Keywords UNITY_UI_CLIP_RECT _ALPHA_FROM_RED
Pass "Default"
  Cull Off
  ZWrite Off
  ZTest Always
  Blend SrcAlpha OneMinusSrcAlpha
  ColorMask [_ColorMask]
  Stencil Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] ReadMask [_StencilReadMask] WriteMask [_StencilWriteMask]
  Vertex
uniform vec4 _Color;
uniform vec4 _MainTex_ST;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_local;
void main() {
    v_color = a_color * _Color;
    v_uv = a_uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_local = a_position.xy;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform vec4 _ClipRect;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_local;
out vec4 fragColor;
void main() {
    vec4 t = texture(_MainTex, v_uv);
#ifdef _ALPHA_FROM_RED
    t = vec4(1.0, 1.0, 1.0, t.r);
#endif
    vec4 c = t * v_color;
#ifdef UNITY_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_local) * step(v_local, _ClipRect.zw);
    c.a *= inside.x * inside.y;
#endif
    if (c.a <= 0.001) discard;
    fragColor = c;
}
  EndPass
