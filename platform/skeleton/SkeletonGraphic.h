#pragma once
// A UI graphic that shows a skeleton: its mesh is rebuilt from the region attachments every frame.
#include <memory>
#include <string>
#include <vector>

#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/SkeletonDataAsset.h"
#include "platform/ui/Graphic.h"

namespace Engine {

class SkeletonGraphic : public Graphic {
public:
    Ref<SkeletonDataAsset> skeletonDataAsset;
    std::string startingAnimation;
    bool startingLoop = false;

    // Builds skeleton and state from the data (again when overwrite); false without data.
    bool Initialize(bool overwrite);
    bool IsValid() const { return mSkeleton != nullptr; }
    Skeleton* skeleton() const { return mSkeleton.get(); }
    AnimationState* state() const { return mState.get(); }
    // Shows data this graphic keeps alive (built at run time rather than loaded).
    void SetOwnedData(std::shared_ptr<SkeletonDataAsset> data) {
        mOwnedData = std::move(data);
        skeletonDataAsset = mOwnedData.get();
    }

    void OnPopulateMesh(VertexHelper& vh) override;
    void Awake() override;
    void Update() override;

private:
    std::shared_ptr<SkeletonDataAsset> mOwnedData;
    std::unique_ptr<Skeleton> mSkeleton;
    std::unique_ptr<AnimationState> mState;
    std::vector<UIVertex> mQuads;
};

// The world skeleton: the same playback, its mesh kept on the CPU for the renderer (with the atlas material).
class SkeletonAnimation : public MonoBehaviour {
public:
    Ref<SkeletonDataAsset> skeletonDataAsset;
    std::string AnimationName;
    bool loop = false;

    bool Initialize(bool overwrite);
    bool IsValid() const { return mSkeleton != nullptr; }
    Skeleton* skeleton() const { return mSkeleton.get(); }
    AnimationState* state() const { return mState.get(); }
    // Four vertices per region quad, in the object's local space, as of the last update.
    const std::vector<UIVertex>& meshVertices() const { return mQuads; }
    // The atlas page material (first page), or null.
    Material* material() const;

    void Awake() override;
    void Update() override;

private:
    std::unique_ptr<Skeleton> mSkeleton;
    std::unique_ptr<AnimationState> mState;
    std::vector<UIVertex> mQuads;
};

}  // namespace Engine
