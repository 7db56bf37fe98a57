// A transparent drawn by the grab feature's object pass (pass tag "TarvikGrab"): the inverted "_ScreenGrabTexture"
// at its own screen position, times _Color.
Shader "Tarvik/GrabTransparent"
Properties
  _ScreenGrabTexture Texture black
  _Color Color 1 1 1 1
End
Queue 3000
Pass "TarvikGrab"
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
uniform sampler2D _ScreenGrabTexture;
uniform vec4 _Color;
in vec4 v_clip;
out vec4 fragColor;
void main() {
    vec2 uv = v_clip.xy / v_clip.w * 0.5 + 0.5;
    fragColor = vec4(1.0 - texture(_ScreenGrabTexture, uv).rgb, 1.0) * _Color;
}
  EndPass
