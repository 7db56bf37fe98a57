#include "platform/skeleton/SkeletonGraphic.h"

#include "platform/core/Time.h"
#include "platform/skeleton/SkeletonMesh.h"
#include "platform/render/Material.h"

namespace Engine {
namespace {

// Skeleton and state from the asset's data, with its mixes; false without data.
bool Build(SkeletonDataAsset* asset, std::unique_ptr<Skeleton>& skeleton, std::unique_ptr<AnimationState>& state) {
    skeleton.reset();
    state.reset();
    auto data = asset ? asset->GetSkeletonData() : nullptr;
    if (!data) return false;
    skeleton = std::make_unique<Skeleton>(data);
    state = std::make_unique<AnimationState>(data, asset->defaultMix);
    for (const MixPair& m : asset->fromAnimation) state->SetMix(m.from, m.to, m.duration);
    return true;
}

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
    for (size_t i = 0; i + 3 < mQuads.size(); i += 4) {
        const UIVertex quad[4] = {mQuads[i], mQuads[i + 1], mQuads[i + 2], mQuads[i + 3]};
        vh.AddUIVertexQuad(quad);
    }
}

bool SkeletonAnimation::Initialize(bool overwrite) {
    if (mSkeleton && !overwrite) return true;
    if (!Build(skeletonDataAsset.get(), mSkeleton, mState)) return false;
    if (!AnimationName.empty()) mState->SetAnimation(0, AnimationName, loop);
    BuildSkeletonQuads(*mSkeleton, skeletonDataAsset->atlas(), Color::white(), mQuads);
    return true;
}

Material* SkeletonAnimation::material() const {
    SkeletonDataAsset* a = skeletonDataAsset.get();
    if (!a) return nullptr;
    for (const auto& atlas : a->atlasAssets)
        if (atlas)
            for (const auto& m : atlas->materials)
                if (auto* mat = dynamic_cast<Material*>(m.get())) return mat;
    return nullptr;
}

void SkeletonAnimation::Awake() { Initialize(false); }

void SkeletonAnimation::Update() {
    if (!mSkeleton) return;
    Step(*mSkeleton, *mState);
    BuildSkeletonQuads(*mSkeleton, skeletonDataAsset ? skeletonDataAsset->atlas() : nullptr, Color::white(), mQuads);
}

}  // namespace Engine
