#pragma once
// OpenGL ES 3.0 declarations, for the render layer's own sources only.
#include <GLES3/gl3.h>
