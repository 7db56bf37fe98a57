#pragma once
// Builds skeleton data from three loose assets of the default package (p.atlas, the material, p.skel) and makes
// UI skeleton graphics for it; the waitable form for scripts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/skeleton/SkeletonGraphic.h"

namespace Engine {
class TextAsset;
class Transform;
}  // namespace Engine

class SkeletonParam {
public:
    std::string pathSkeleton;
    std::string matSuffix;
    float scale = 0.01f;
    float defaultMix = 0.2f;

    std::string AtlasKey() const { return pathSkeleton + ".atlas"; }
    std::string MaterialKey() const { return pathSkeleton + (matSuffix.empty() ? "_Material" : matSuffix); }
    std::string SkeletonKey() const { return pathSkeleton + ".skel"; }
};

// Where the three assets come from (the default package; tests put their own).
class ISkeletonAssetSource {
public:
    virtual ~ISkeletonAssetSource() = default;
    virtual Engine::TextAsset* GetText(const std::string& key) = 0;
    virtual Engine::Asset* GetMaterial(const std::string& key) = 0;
    virtual Engine::Task<Engine::TextAsset*> GetTextAsync(const std::string& key) = 0;
    virtual Engine::Task<Engine::Asset*> GetMaterialAsync(const std::string& key) = 0;
};

class AsyncLoadSkeletonOperation : public Engine::Waitable {
public:
    // Starts the load.
    explicit AsyncLoadSkeletonOperation(std::shared_ptr<SkeletonParam> param);
    bool keepWaiting() const override { return !mState->finished; }
    bool mFinished() const { return mState->finished; }
    std::shared_ptr<Engine::SkeletonDataAsset> assetObject() const { return mState->asset; }

private:
    struct State {
        bool finished = false;
        std::shared_ptr<Engine::SkeletonDataAsset> asset;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

class SkeletonUtil {
public:
    static constexpr const char* kDefaultName = "SkeletonGraphic";

    // Missing assets leave empty references, unreported.
    static std::shared_ptr<Engine::SkeletonDataAsset> BuildSkeletonDataAsset(const std::shared_ptr<SkeletonParam>& param);
    // None (and an error) without parameters.
    static std::shared_ptr<AsyncLoadSkeletonOperation> BuildSkeletonDataAssetAsync(const std::shared_ptr<SkeletonParam>& param);
    // None when an asset is missing (its key logged).
    static Engine::Task<std::shared_ptr<Engine::SkeletonDataAsset>> LoadSkeletonDataAssetAsync(std::shared_ptr<SkeletonParam> param);
    static Engine::SkeletonGraphic* CreateSkeletonGraphic(const std::shared_ptr<SkeletonParam>& param);
    static Engine::SkeletonGraphic* CreateSkeletonGraphic(const std::string& pathSkeleton, float scale,
                                                          Engine::Transform* parent, const std::string& name,
                                                          std::shared_ptr<SkeletonParam> param);

    // Null: the default package.
    static void SetAssetSource(std::shared_ptr<ISkeletonAssetSource> source);
    static ISkeletonAssetSource& Source();
};

// Plays a fixed list of animations on the skeletons of its object whenever it is enabled.
class SkeletonController : public Engine::MonoBehaviour {
public:
    std::vector<std::string> Animations;
    Engine::Ref<Engine::SkeletonGraphic> mUISkeleton;
    Engine::Ref<Engine::SkeletonAnimation> m3DSkeleton;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Queue(Engine::AnimationState& state);
};
