// A pane over the blurred screen: "_ScreenBlurTexture" at the pane's own screen position, tinted by _Color.
Shader "Tarvik/Refraction"
Properties
  _ScreenBlurTexture Texture gray
  _Color Color 1 1 1 1
End
Queue 3000
Pass "Refraction"
  ZWrite Off
  Cull Off
  Blend SrcAlpha OneMinusSrcAlpha
  Vertex
out vec4 v_clip;
void main() {
    v_clip = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
    gl_Position = v_clip;
}
  Fragment
uniform sampler2D _ScreenBlurTexture;
uniform vec4 _Color;
in vec4 v_clip;
out vec4 fragColor;
void main() {
    vec2 uv = v_clip.xy / v_clip.w * 0.5 + 0.5;
    fragColor = vec4(texture(_ScreenBlurTexture, uv).rgb * _Color.rgb, _Color.a);
}
  EndPass
