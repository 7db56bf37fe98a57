// Unlit, transparent: the texture times the vertex colour and _Color, cut to _ClipRect (world x, y: min x, min y,
// max x, max y) while _Clipping is 0; any other _Clipping draws it whole. For renderers and images a
// rectangular UI mask clips.
Shader "Tarvik/ClippableUnlit"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
  _ClipRect Vector -32767 -32767 32767 32767
  _Clipping Int 1
End
Queue 3000
Pass
  Cull Off
  ZWrite Off
  Blend SrcAlpha OneMinusSrcAlpha
  Vertex
uniform vec4 _Color;
uniform vec4 _MainTex_ST;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_world;
void main() {
    v_color = a_color * _Color;
    v_uv = a_uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vec4 w = _ObjectToWorld * vec4(a_position, 1.0);
    v_world = w.xy;
    gl_Position = _MatrixVP * w;
}
  Fragment
uniform sampler2D _MainTex;
uniform vec4 _ClipRect;
uniform float _Clipping;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_world;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color;
    if (_Clipping == 0.0) {
        vec2 inside = step(_ClipRect.xy, v_world) * step(v_world, _ClipRect.zw);
        c.a *= inside.x * inside.y;
    }
    if (c.a <= 0.001) discard;
    fragColor = c;
}
  EndPass
