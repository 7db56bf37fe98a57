// A hit net over a sprite or UI image: a grid of bright lines spreads from the hit point (_HitNetSize.xy, in
// 0..1 of the picture) as a ring, _HitNetSize.zw its largest extent, fading over the seconds of _HitNetTime.
Shader "Tarvik/HitNet"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
  _NetColor Color 1 1 1 1
  _NetCells Float 12
  _HitNetSize Vector 0.5 0.5 0.7 0.7
  _HitNetTime Float 100
  _HitNetSpeed Float 1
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
out vec2 v_net;
void main() {
    v_color = a_color * _Color;
    v_uv = a_uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_net = a_uv0;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform vec4 _NetColor;
uniform float _NetCells;
uniform vec4 _HitNetSize;
uniform float _HitNetTime;
uniform float _HitNetSpeed;
in vec4 v_color;
in vec2 v_uv;
in vec2 v_net;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color;
    // Distance from the hit in units of the net's extent: 1 at its edge.
    vec2 d = (v_net - _HitNetSize.xy) / max(_HitNetSize.zw, vec2(0.0001));
    float r = length(d);
    float front = _HitNetTime * _HitNetSpeed;
    float ring = step(r, min(front, 1.0)) * clamp(1.0 - _HitNetTime / 3.0, 0.0, 1.0);
    vec2 g = abs(fract(v_net * _NetCells) - 0.5);
    float line = step(0.42, max(g.x, g.y));
    float net = ring * line * _NetColor.a;
    fragColor = vec4(mix(c.rgb, _NetColor.rgb, net), max(c.a, net));
    if (fragColor.a <= 0.001) discard;
}
  EndPass
