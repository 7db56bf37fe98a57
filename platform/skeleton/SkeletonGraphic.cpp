/*
 * Plays a skeleton in two settings, as a UI graphic and as a world object with a mesh. Both build
 * skeleton and state from the data asset, advance them each Update and turn the pose into quads of
 * four vertices. The graphic marks its vertices dirty and emits the quads in OnPopulateMesh, while
 * the world version writes them straight into a mesh it owns. Without data there is no skeleton,
 * and updates do nothing.
 */
#include "platform/skeleton/SkeletonGraphic.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonMesh.h"

namespace Engine {
namespace {

// Skeleton and state from the asset's data, with its mixes; false without data.
bool Build(SkeletonDataAsset* asset, std::unique_ptr<Skeleton>& skeleton, std::unique_ptr<AnimationState>& state) {
    // Both are dropped before the data is requested, so a failed rebuild leaves neither and
    // IsValid turns false.
    skeleton.reset();
    state.reset();
    auto data = asset ? asset->GetSkeletonData() : nullptr;
    if (!data) return false;
    skeleton = std::make_unique<Skeleton>(data);
    state = std::make_unique<AnimationState>(data, asset->defaultMix);
    for (const MixPair& m : asset->fromAnimation) state->SetMix(m.from, m.to, m.duration);
    return true;
}

// The order matters: time advances first, the state then poses the bones, and the world transforms
// are computed from that new pose.
void Step(Skeleton& skeleton, AnimationState& state) {
    state.Update(Time::deltaTime());
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
}

}  // namespace

bool SkeletonGraphic::Initialize(bool overwrite) {
    if (mSkeleton && !overwrite) return true;
    if (!Build(skeletonDataAsset.get(), mSkeleton, mState)) return false;
    if (!startingAnimation.empty()) mState->SetAnimation(0, startingAnimation, startingLoop);
    SetVerticesDirty();
    return true;
}

void SkeletonGraphic::Awake() { Initialize(false); }

void SkeletonGraphic::Update() {
    if (!mSkeleton) return;
    Step(*mSkeleton, *mState);
    SetVerticesDirty();
}

void SkeletonGraphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (!mSkeleton) return;
    BuildSkeletonQuads(*mSkeleton, skeletonDataAsset ? skeletonDataAsset->atlas() : nullptr, color(), mQuads);
    // Comparing i + 3 with the size, rather than subtracting from it, keeps the unsigned
    // arithmetic from wrapping when there are no quads.
    for (size_t i = 0; i + 3 < mQuads.size(); i += 4) {
        UIVertex quad[4] = {mQuads[i], mQuads[i + 1], mQuads[i + 2], mQuads[i + 3]};
        // Only the copy is scaled, so mQuads stays in data units: 2.5 there becomes 250 UI units
        // here.
        for (UIVertex& v : quad) v.position = v.position * kMeshScale;
        vh.AddUIVertexQuad(quad);
    }
}

Texture2D* SkeletonGraphic::mainTexture() const {
    Material* m = SkeletonAtlasMaterial(skeletonDataAsset.get());
    return m ? dynamic_cast<Texture2D*>(m->mainTexture()) : nullptr;
}

Material* SkeletonAtlasMaterial(SkeletonDataAsset* asset) {
    if (!asset) return nullptr;
    for (const auto& atlas : asset->atlasAssets)
        if (atlas)
            for (const auto& m : atlas->materials)
                if (auto* mat = dynamic_cast<Material*>(m.get())) return mat;
    return nullptr;
}

bool SkeletonAnimation::Initialize(bool overwrite) {
    if (mSkeleton && !overwrite) return true;
    if (!Build(skeletonDataAsset.get(), mSkeleton, mState)) return false;
    if (!AnimationName.empty()) mState->SetAnimation(0, AnimationName, loop);
    GameObject* go = gameObject();
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter) filter = go->AddComponent<MeshFilter>();
    auto* renderer = go->GetComponent<MeshRenderer>();
    if (!renderer) renderer = go->AddComponent<MeshRenderer>();
    // A repeated Initialize reuses the mesh, so pointers handed out by mesh() stay valid.
    if (!mMesh) mMesh = std::make_unique<Mesh>();
    filter->SetSharedMesh(mMesh.get());
    // A material already set on the renderer wins over the atlas material.
    if (!renderer->sharedMaterial()) renderer->SetSharedMaterial(material());
    // Fills the mesh before the first Update; the starting animation is not applied until Step
    // runs.
    Rebuild();
    return true;
}

Material* SkeletonAnimation::material() const { return SkeletonAtlasMaterial(skeletonDataAsset.get()); }

void SkeletonAnimation::Awake() { Initialize(false); }

void SkeletonAnimation::Update() {
    if (!mSkeleton) return;
    Step(*mSkeleton, *mState);
    Rebuild();
}

// Needs a skeleton, which both callers ensure.
void SkeletonAnimation::Rebuild() {
    BuildSkeletonQuads(*mSkeleton, skeletonDataAsset ? skeletonDataAsset->atlas() : nullptr, Color::white(), mQuads);
    if (!mMesh) return;
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<Color> c;
    std::vector<int> tri;
    v.reserve(mQuads.size());
    uv.reserve(mQuads.size());
    c.reserve(mQuads.size());
    tri.reserve(mQuads.size() / 4 * 6);
    for (const UIVertex& q : mQuads) {
        v.push_back(q.position);
        uv.push_back(q.uv0);
        c.push_back(q.color);
    }
    // Each quad becomes two triangles sharing its first and third vertices: the second quad, at i
    // = 4, adds 4, 5, 6 and 6, 7, 4. Eight vertices thus give twelve indices, matching the reserve
    // above.
    for (int i = 0; i + 3 < static_cast<int>(mQuads.size()); i += 4)
        tri.insert(tri.end(), {i, i + 1, i + 2, i + 2, i + 3, i});
    mMesh->Clear();
    mMesh->SetVertices(std::move(v));
    mMesh->SetUVs(std::move(uv));
    mMesh->SetColors(std::move(c));
    mMesh->SetTriangles(std::move(tri));
}

}  // namespace Engine
