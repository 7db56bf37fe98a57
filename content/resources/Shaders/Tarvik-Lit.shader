// Simple lit surface: _MainTex (with _MainTex_ST) times _Color, brightened by the three exposures (the defaults
// give the plain colour), scaled by _Darken, a highlight band at uv height _HighLightLenV (from the top
// when _HighLightDir is 1), alpha times _Alpha.
Shader "Tarvik/Lit"
Properties
  _MainTex Texture white
  _Color Color 1 1 1 1
  _Alpha Float 1
  _Darken Float 1
  _DirLightExposure Float 1
  _EnvExposure Float 0
  _SHExposure Float 1
  _HighLightLenV Float 0
  _HighLightDir Int 0
End
Queue 2000
Pass "Lit"
  Blend SrcAlpha OneMinusSrcAlpha
  Vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec2 v_uvRaw;
void main() {
    v_uv = a_uv0 * _MainTex_ST.xy + _MainTex_ST.zw;
    v_uvRaw = a_uv0;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Alpha;
uniform float _Darken;
uniform float _DirLightExposure;
uniform float _EnvExposure;
uniform float _SHExposure;
uniform float _HighLightLenV;
uniform int _HighLightDir;
in vec2 v_uv;
in vec2 v_uvRaw;
out vec4 fragColor;
void main() {
    float light = 0.5 * _DirLightExposure + 0.5 * _SHExposure + 0.1 * _EnvExposure;
    vec4 base = texture(_MainTex, v_uv) * _Color;
    float v = _HighLightDir == 1 ? 1.0 - v_uvRaw.y : v_uvRaw.y;
    float band = _HighLightLenV > 0.0 ? clamp(1.0 - abs(v - _HighLightLenV) * 10.0, 0.0, 1.0) * 0.5 : 0.0;
    fragColor = vec4(base.rgb * light * _Darken + vec3(band), clamp(base.a * _Alpha, 0.0, 1.0));
}
  EndPass
