#pragma once
// A UI graphic that shows a skeleton: its mesh is rebuilt from the region attachments every frame, sampling the
// atlas page texture of the first material. The world skeleton draws the same quads through a MeshRenderer.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/SkeletonDataAsset.h"
#include "platform/ui/Graphic.h"

namespace Engine {

class Material;

class SkeletonGraphic : public Graphic {
public:
    // UI units per world unit: skeleton data scaled to world units shows at its pixel size.
    static constexpr float kMeshScale = 100.f;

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
    Texture2D* mainTexture() const override;
    void Awake() override;
    void Update() override;

private:
    std::shared_ptr<SkeletonDataAsset> mOwnedData;
    std::unique_ptr<Skeleton> mSkeleton;
    std::unique_ptr<AnimationState> mState;
    std::vector<UIVertex> mQuads;
};

// The world skeleton: the same playback; its mesh (in world units, the object's local space) is drawn by the
// MeshRenderer and MeshFilter beside it (added when missing), with the atlas material unless it has its own.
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
    // The mesh the renderer draws (the quads as of the last update).
    Mesh* mesh() const { return mMesh.get(); }

    void Awake() override;
    void Update() override;

private:
    void Rebuild();

    std::unique_ptr<Skeleton> mSkeleton;
    std::unique_ptr<AnimationState> mState;
    std::vector<UIVertex> mQuads;
    std::unique_ptr<Mesh> mMesh;
};

// The atlas material of skeleton data (the first material of its first atlas), or null.
Material* SkeletonAtlasMaterial(SkeletonDataAsset* asset);

}  // namespace Engine
