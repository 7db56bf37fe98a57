// The ground quad of blurred shadows: raised by _LandHeight, it shows _OrthShadowTex (drawn with the same camera)
// at its own screen position, softened by a 5-tap cross.
Shader "Tarvik/ShadowQuad"
Properties
  _OrthShadowTex Texture black
  _LandHeight Float 0
End
Queue 2450
Pass "ShadowQuad"
  ZWrite Off
  Cull Off
  Blend SrcAlpha OneMinusSrcAlpha
  Vertex
uniform float _LandHeight;
out vec4 v_clip;
void main() {
    vec4 w = _ObjectToWorld * vec4(a_position, 1.0);
    w.y += _LandHeight;
    v_clip = _MatrixVP * w;
    gl_Position = v_clip;
}
  Fragment
uniform sampler2D _OrthShadowTex;
uniform vec4 _OrthShadowTex_TexelSize;
in vec4 v_clip;
out vec4 fragColor;
void main() {
    vec2 uv = v_clip.xy / v_clip.w * 0.5 + 0.5;
    vec2 t = _OrthShadowTex_TexelSize.xy;
    float a = texture(_OrthShadowTex, uv).a * 4.0 + texture(_OrthShadowTex, uv + vec2(t.x, 0.0)).a +
              texture(_OrthShadowTex, uv - vec2(t.x, 0.0)).a + texture(_OrthShadowTex, uv + vec2(0.0, t.y)).a +
              texture(_OrthShadowTex, uv - vec2(0.0, t.y)).a;
    fragColor = vec4(0.0, 0.0, 0.0, a / 8.0);
}
  EndPass
