#pragma once
// The mesh a UI graphic fills each time it is rebuilt: vertices in the graphic's local space and triangle indices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

struct UIVertex {
    Vector3 position;
    Color color = Color::white();
    Vector2 uv0;
    Vector2 uv1;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Vector2 uv2;
    Vector2 uv3;

    static UIVertex Make(Vector3 p, Color c, Vector2 uv) {
        UIVertex v;
        v.position = p;
        v.color = c;
        v.uv0 = uv;
        return v;
    }
};

class VertexHelper {
public:
    void Clear() {
        mVertices.clear();
        mIndices.clear();
    }
    int currentVertCount() const { return static_cast<int>(mVertices.size()); }
    int currentIndexCount() const { return static_cast<int>(mIndices.size()); }

    void AddVert(const UIVertex& v) { mVertices.push_back(v); }
    void AddVert(Vector3 position, Color color, Vector2 uv0) { mVertices.push_back(UIVertex::Make(position, color, uv0)); }
    void AddTriangle(int i0, int i1, int i2) {
        mIndices.push_back(static_cast<uint32_t>(i0));
        mIndices.push_back(static_cast<uint32_t>(i1));
        mIndices.push_back(static_cast<uint32_t>(i2));
    }
    // Four corners in order (bottom-left, top-left, top-right, bottom-right), two triangles.
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        const int start = currentVertCount();
        for (const UIVertex& v : quad) mVertices.push_back(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }

    void PopulateUIVertex(UIVertex& v, int i) const { v = mVertices[static_cast<size_t>(i)]; }
    void SetUIVertex(const UIVertex& v, int i) { mVertices[static_cast<size_t>(i)] = v; }

    // The mesh as a triangle list, three vertices a triangle (what mesh effects rewrite); a quad gives six:
    // bottom-left, top-left, top-right, top-right, bottom-right, bottom-left.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const {
        stream.clear();
        stream.reserve(mIndices.size());
        for (uint32_t i : mIndices) stream.push_back(mVertices[i]);
    }
    // Replaces the mesh with a triangle list.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
        const int start = currentVertCount();
        for (size_t i = 0; i < stream.size(); ++i) {
            mVertices.push_back(stream[i]);
            mIndices.push_back(static_cast<uint32_t>(start + static_cast<int>(i)));
        }
    }

    // The same, taking the list's storage when the mesh is empty (no copy).
    void AddUIVertexTriangleStream(std::vector<UIVertex>&& stream) {
        if (!mVertices.empty()) return AddUIVertexTriangleStream(static_cast<const std::vector<UIVertex>&>(stream));
        mVertices = std::move(stream);
        mIndices.resize(mVertices.size());
        for (size_t i = 0; i < mIndices.size(); ++i) mIndices[i] = static_cast<uint32_t>(i);
    }

    // Exchanges the mesh's lists with the two given (no copy): an effect can read the old mesh from them while it
    // writes the new one, then swap it in, and the kept lists keep their storage for the next rebuild.
    void Swap(std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices) {
        mVertices.swap(vertices);
        mIndices.swap(indices);
    }

    const std::vector<UIVertex>& vertices() const { return mVertices; }
    const std::vector<uint32_t>& indices() const { return mIndices; }

private:
    std::vector<UIVertex> mVertices;
    std::vector<uint32_t> mIndices;
};

}  // namespace Engine
