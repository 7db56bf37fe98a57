/*
 * Builds a fan of triangles, keeps it in mesh and copies it into the vertex helper on each call,
 * rebuilding only when Radius or Segments differs from the last build.
 */
#include "CircleUI.h"

#include <cmath>

using namespace Engine;

void CircleUI::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (Segments < 3) return;
    if (!mesh || createRadius != Radius || createSegments != static_cast<float>(Segments)) {
        if (!mesh) mesh = std::make_unique<Mesh>();
        std::vector<Vector3> verts{{0, 0, 0}};
        std::vector<int> tris;
        const float step = 2 * 3.14159265358979f / static_cast<float>(Segments);
        for (int i = 1; i <= Segments; ++i) {
            // Angles fall from a full turn, so with y up the rim runs clockwise: four segments
            // give right, bottom, left, top.
            const float a = 2 * 3.14159265358979f - static_cast<float>(i - 1) * step;
            verts.push_back({Radius * std::cos(a), Radius * std::sin(a), 0});
        }
        for (int k = 1; k < Segments; ++k) tris.insert(tris.end(), {0, k, k + 1});
        // Closes the fan: with four segments the loop ends at (0, 3, 4) and this adds (0, 4, 1).
        tris.insert(tris.end(), {0, Segments, 1});
        mesh->Clear();
        mesh->SetVertices(std::move(verts));
        mesh->SetTriangles(std::move(tris));
        createRadius = Radius;
        createSegments = static_cast<float>(Segments);
    }
    for (const Vector3& p : mesh->vertices()) vh.AddVert(p, Color::white(), {0, 0});
    const auto& t = mesh->GetTriangles(0);
    for (size_t i = 0; i + 2 < t.size(); i += 3) vh.AddTriangle(t[i], t[i + 1], t[i + 2]);
}
