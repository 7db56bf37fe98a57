// A scratch-card brush stamp (instanced): the brush's alpha times _BrushAlpha, kept where it exceeds the mask.
Shader "Tarvik/ScratchStamp"
Properties
  _MainTex Texture white
  _BrushAlpha Float 1
End
Queue 3000
Keywords INSTANCING_ON
Pass
  Cull Off
  ZWrite Off
  ZTest Always
  Blend One One
  BlendOp Max
  Vertex
out vec2 v_uv;
void main() {
    v_uv = a_uv0;
    gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0);
}
  Fragment
uniform sampler2D _MainTex;
uniform float _BrushAlpha;
in vec2 v_uv;
out vec4 fragColor;
void main() {
    float a = clamp(texture(_MainTex, v_uv).a * _BrushAlpha, 0.0, 1.0);
    fragColor = vec4(a, a, a, a);
}
  EndPass
