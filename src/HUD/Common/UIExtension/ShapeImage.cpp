/*
 * Shears each finished vertex in place; with both shears 1, (1, 1) becomes (2, 3), since y uses
 * the new x.
 */
#include "ShapeImage.h"

using namespace Engine;

void ShapeImage::OnPopulateMesh(VertexHelper& vh) {
    Image::OnPopulateMesh(vh);
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        UIVertex v;
        vh.PopulateUIVertex(v, i);
        v.position.x = v.position.x + v.position.y * shearX;
        v.position.y = v.position.y + v.position.x * shearY;
        vh.SetUIVertex(v, i);
    }
}
