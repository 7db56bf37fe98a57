// Drawn in place of a shader that failed to compile.
Shader "Hidden/InternalErrorShader"
Pass
  Cull Off
  Vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0); }
  Fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
  EndPass
