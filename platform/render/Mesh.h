#pragma once
// A mesh: positions, uv, uv2, colours, normals and triangle lists per submesh. Uploads to the GPU when changed.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"
#include "platform/render/GpuResource.h"

namespace Engine {

class Mesh : public Asset, public GpuResource {
public:
    Mesh() : Asset("Mesh") {}
    ~Mesh() override;

    const std::vector<Vector3>& vertices() const { return mVertices; }
    void SetVertices(std::vector<Vector3> v) { mVertices = std::move(v); Touch(); }
    const std::vector<Vector2>& uv() const { return mUv; }
    void SetUVs(std::vector<Vector2> v) { mUv = std::move(v); Touch(); }
    const std::vector<Vector2>& uv2() const { return mUv2; }
    void SetUV2s(std::vector<Vector2> v) { mUv2 = std::move(v); Touch(); }
    const std::vector<Color>& colors() const { return mColors; }
    void SetColors(std::vector<Color> v) { mColors = std::move(v); Touch(); }
    const std::vector<Vector3>& normals() const { return mNormals; }
    void SetNormals(std::vector<Vector3> v) { mNormals = std::move(v); Touch(); }

    int subMeshCount() const { return static_cast<int>(mSubmeshes.size()); }
    void SetSubMeshCount(int n) { mSubmeshes.resize(static_cast<size_t>(n < 0 ? 0 : n)); Touch(); }
    void SetTriangles(std::vector<int> triangles, int submesh = 0);
    const std::vector<int>& GetTriangles(int submesh = 0) const;
    // All submeshes' triangles in one list.
    std::vector<int> triangles() const;
    void Clear();

    // Draws one submesh with the bound program (0 vertices or a bad submesh: nothing).
    void DrawSubmesh(int submesh, int instances = 1);
    int version() const { return mVersion; }
    void ReleaseGpu() override;

    // A unit quad from (0,0) to (1,1) with uv (0,0)..(1,1), for blits.
    static Mesh* Quad();

private:
    void Touch() { ++mVersion; }
    void Upload();
    std::vector<Vector3> mVertices, mNormals;
    std::vector<Vector2> mUv, mUv2;
    std::vector<Color> mColors;
    std::vector<std::vector<int>> mSubmeshes{{}};
    int mVersion = 0, mUploaded = -1;
    unsigned mVao = 0, mVbo = 0, mIbo = 0;
    std::vector<int> mSubmeshStart;
};

}  // namespace Engine
