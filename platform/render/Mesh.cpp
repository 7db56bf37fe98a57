/*
 * Keeps mesh data on the CPU and mirrors it in GL buffers when a draw finds them out of date. Each
 * change raises a version number, and DrawSubmesh() calls Upload() if that differs from the
 * version last uploaded. Upload() interleaves the vertex data, joins the submesh index lists into
 * one buffer and records where each begins. ReleaseGpu() drops the buffers but not the CPU data,
 * so a later draw can rebuild them.
 */
#include "platform/render/Mesh.h"

#include "platform/render/GL.h"
#include "platform/render/GraphicsDevice.h"

namespace Engine {
namespace {

// Interleaved layout of one vertex in the buffer. Upload() takes stride and offsets from it, and
// the attribute numbers 0 to 4 it sets there must match the inputs of the shader programs.
struct PackedVertex {
    float pos[3];
    float color[4];
    float uv0[2];
    float uv1[2];
    float normal[3];
};

}  // namespace

Mesh::~Mesh() { ReleaseGpu(); }

void Mesh::ReleaseGpu() {
    if (mVao) glDeleteVertexArrays(1, &mVao);
    if (mVbo) glDeleteBuffers(1, &mVbo);
    if (mIbo) glDeleteBuffers(1, &mIbo);
    // Zeroed names make a second call harmless, as when the destructor runs after an earlier
    // release. The version -1 matches no real version, which forces a new upload.
    mVao = mVbo = mIbo = 0;
    mUploaded = -1;
}

void Mesh::SetTriangles(std::vector<int> triangles, int submesh) {
    if (submesh < 0) return;
    // Writing past the last submesh adds empty ones in between: setting submesh 2 on a mesh with
    // one leaves submesh 1 empty.
    if (static_cast<size_t>(submesh) >= mSubmeshes.size()) mSubmeshes.resize(static_cast<size_t>(submesh) + 1);
    mSubmeshes[static_cast<size_t>(submesh)] = std::move(triangles);
    Touch();
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
    static const std::vector<int> none;
    return submesh >= 0 && static_cast<size_t>(submesh) < mSubmeshes.size() ? mSubmeshes[static_cast<size_t>(submesh)] : none;
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : mSubmeshes) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::Clear() {
    mVertices.clear();
    mNormals.clear();
    mUv.clear();
    mUv2.clear();
    mColors.clear();
    mSubmeshes.assign(1, {});
    Touch();
}

void Mesh::Upload() {
    if (!mVao) {
        glGenVertexArrays(1, &mVao);
        glGenBuffers(1, &mVbo);
        glGenBuffers(1, &mIbo);
    }
    std::vector<PackedVertex> v(mVertices.size());
    for (size_t i = 0; i < v.size(); ++i) {
        PackedVertex& p = v[i];
        p.pos[0] = mVertices[i].x, p.pos[1] = mVertices[i].y, p.pos[2] = mVertices[i].z;
        // Colours, uvs and normals may be shorter than the positions. Missing entries become
        // white, zero and (0, 0, -1), so each vertex is fully defined.
        const Color c = i < mColors.size() ? mColors[i] : Color::white();
        p.color[0] = c.r, p.color[1] = c.g, p.color[2] = c.b, p.color[3] = c.a;
        const Vector2 a = i < mUv.size() ? mUv[i] : Vector2{}, b = i < mUv2.size() ? mUv2[i] : Vector2{};
        p.uv0[0] = a.x, p.uv0[1] = a.y, p.uv1[0] = b.x, p.uv1[1] = b.y;
        const Vector3 n = i < mNormals.size() ? mNormals[i] : Vector3{0, 0, -1};
        p.normal[0] = n.x, p.normal[1] = n.y, p.normal[2] = n.z;
    }
    std::vector<unsigned> idx;
    mSubmeshStart.clear();
    for (const auto& s : mSubmeshes) {
        // Starts count the indices kept, because those outside the vertex range are left out
        // below.
        mSubmeshStart.push_back(static_cast<int>(idx.size()));
        for (int i : s)
            if (i >= 0 && static_cast<size_t>(i) < mVertices.size()) idx.push_back(static_cast<unsigned>(i));
    }
    // The closing entry lets each count be a difference of neighbours. Submeshes of 6 and 3 valid
    // indices give 0, 6, 9, so submesh 1 has 9 - 6 = 3.
    mSubmeshStart.push_back(static_cast<int>(idx.size()));
    // Bound before the buffers because the vertex array records the index buffer and attribute
    // setup; drawing then needs only this one binding.
    glBindVertexArray(mVao);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(PackedVertex)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(PackedVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, uv0)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, uv1)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PackedVertex, normal)));
    mUploaded = mVersion;
}

void Mesh::DrawSubmesh(int submesh, int instances) {
    if (!GraphicsDevice::Available() || mVertices.empty()) return;
    // Must come before the range check below, which relies on the start table that Upload()
    // rebuilds.
    if (mUploaded != mVersion) Upload();
    if (submesh < 0 || static_cast<size_t>(submesh) + 1 >= mSubmeshStart.size()) return;
    const int start = mSubmeshStart[static_cast<size_t>(submesh)];
    const int count = mSubmeshStart[static_cast<size_t>(submesh) + 1] - start;
    if (count <= 0) return;
    glBindVertexArray(mVao);
    // With an index buffer bound, GL takes this pointer as a byte offset: start 6 with 4-byte
    // indices becomes 24.
    const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * sizeof(unsigned));
    if (instances > 1) glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset, instances);
    else glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
    glBindVertexArray(0);
}

Mesh* Mesh::Quad() {
    // Built once on first use and shared by all callers, so a change made through the pointer
    // would affect every later user.
    static Mesh* quad = [] {
        static Mesh m;
        m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
        m.SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        m.SetTriangles({0, 1, 2, 2, 3, 0});
        return &m;
    }();
    return quad;
}

}  // namespace Engine
