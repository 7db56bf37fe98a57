// A raw image between two pictures: a left-to-right wipe, "_SlideTex" left of _Border (0..1), "_CurTex" right of it.
Shader "Tarvik/Slide"
Properties
  _MainTex Texture white
  _CurTex Texture white
  _SlideTex Texture white
  _Border Float 0
  _Color Color 1 1 1 1
  _ClipRect Vector -32767 -32767 32767 32767
End
Queue 3000
Keywords UNITY_UI_CLIP_RECT
Pass "Default"
  Cull Off
  ZWrite Off
  ZTest Always
  Blend SrcAlpha OneMinusSrcAlpha
  Vertex
uniform vec4 _Color;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_local;
void main() {
    v_color = a_color * _Color;
    v_uv = a_uv0;
    v_local = a_position.xy;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _CurTex;
uniform sampler2D _SlideTex;
uniform float _Border;
uniform vec4 _ClipRect;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_local;
out vec4 fragColor;
void main() {
    vec4 c = (v_uv.x < _Border ? texture(_SlideTex, v_uv) : texture(_CurTex, v_uv)) * v_color;
#ifdef UNITY_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_local) * step(v_local, _ClipRect.zw);
    c.a *= inside.x * inside.y;
#endif
    if (c.a <= 0.001) discard;
    fragColor = c;
}
  EndPass
