// A scratch card's cover: the UI image, gone where the mask "_AlphaTex" (red) is set.
Shader "Tarvik/ScratchCover"
Properties
  _MainTex Texture white
  _AlphaTex Texture black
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
uniform vec4 _MainTex_ST;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_mask;
out vec2 v_local;
void main() {
    v_color = a_color * _Color;
    v_uv = a_uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_mask = a_uv0;
    v_local = a_position.xy;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform sampler2D _AlphaTex;
uniform vec4 _ClipRect;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_mask;
in vec2 v_local;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color;
    c.a *= 1.0 - texture(_AlphaTex, v_mask).r;
#ifdef UNITY_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_local) * step(v_local, _ClipRect.zw);
    c.a *= inside.x * inside.y;
#endif
    if (c.a <= 0.001) discard;
    fragColor = c;
}
  EndPass
