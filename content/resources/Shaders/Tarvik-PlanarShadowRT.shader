// The planar shadow's footprint for the shadow texture: the flattened mesh written as alpha, no depth test.
Shader "Tarvik/PlanarShadowRT"
Properties
  _Offset Vector 0 0 0 1
  _Alpha Float 0.5
  _LandHeight Float 0
  _ScaleX Float 1
  _ScaleZ Float 1
End
Queue 2450
Pass "PlanarShadowRT"
  ZWrite Off
  ZTest Always
  Vertex
uniform vec4 _Offset;
uniform float _LandHeight;
uniform float _ScaleX;
uniform float _ScaleZ;
void main() {
    vec4 w = _ObjectToWorld * vec4(a_position, 1.0);
    vec4 o = _ObjectToWorld * vec4(0.0, 0.0, 0.0, 1.0);
    vec3 p = vec3(o.x + (w.x - o.x) * _ScaleX + _Offset.x, _LandHeight, o.z + (w.z - o.z) * _ScaleZ + _Offset.z);
    gl_Position = _MatrixVP * vec4(p, 1.0);
}
  Fragment
uniform float _Alpha;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 0.0, 0.0, clamp(_Alpha, 0.0, 1.0)); }
  EndPass
