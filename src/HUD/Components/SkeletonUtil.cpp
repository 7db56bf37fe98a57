/*
 * Puts skeleton data together from an atlas text, a material and a skeleton file, and plays
 * animations on the result. The loading functions all go through one replaceable asset source and
 * end in Assemble, which checks nothing, so detecting a missing asset is up to its callers. The
 * waiting form wraps the coroutine load in an operation that a script can poll. SkeletonController
 * is separate from the loading and only drives skeleton components already on its object.
 */
#include "SkeletonUtil.h"

#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

using namespace Engine;

namespace {

class PackageSource : public ISkeletonAssetSource {
public:
    TextAsset* GetText(const std::string& key) override { return Tarvik::FileSystem::Get().GetAsset<TextAsset>(key); }
    Asset* GetMaterial(const std::string& key) override { return Tarvik::FileSystem::Get().GetAsset<Asset>(key); }
    Task<TextAsset*> GetTextAsync(const std::string& key) override {
        return Tarvik::FileSystem::Get().GetAssetAsync<TextAsset>(key);
    }
    Task<Asset*> GetMaterialAsync(const std::string& key) override {
        return Tarvik::FileSystem::Get().GetAssetAsync<Asset>(key);
    }
};

// A static inside a function is created on first use, so the slot is ready even if another static
// initialiser asks for it.
std::shared_ptr<ISkeletonAssetSource>& SourceSlot() {
    static std::shared_ptr<ISkeletonAssetSource> s;
    return s;
}

std::shared_ptr<SkeletonDataAsset> Assemble(const SkeletonParam& p, TextAsset* atlasText, Asset* material,
                                            TextAsset* skel) {
    auto data = std::make_shared<SkeletonDataAsset>();
    data->SetName(p.pathSkeleton);
    data->scale = p.scale;
    data->defaultMix = p.defaultMix;
    auto atlas = std::make_shared<AtlasAsset>();
    atlas->SetName(p.AtlasKey());
    atlas->atlasFile = atlasText;
    atlas->materials.emplace_back(material);
    // atlasAssets only refers to the atlas, while ownedAtlases keeps it alive as long as the data.
    // The pointer has to be taken before the move on the next line empties the local one.
    data->atlasAssets.emplace_back(atlas.get());
    data->ownedAtlases.push_back(std::move(atlas));
    data->skeletonJSON = skel;
    return data;
}

}  // namespace

void SkeletonUtil::SetAssetSource(std::shared_ptr<ISkeletonAssetSource> source) { SourceSlot() = std::move(source); }

ISkeletonAssetSource& SkeletonUtil::Source() {
    // The package source is made when first needed, and again after SetAssetSource was given null.
    if (!SourceSlot()) SourceSlot() = std::make_shared<PackageSource>();
    return *SourceSlot();
}

// Loads all three assets even if one is absent. The result is null only for null parameters, so
// callers must check the references inside it.
std::shared_ptr<SkeletonDataAsset> SkeletonUtil::BuildSkeletonDataAsset(const std::shared_ptr<SkeletonParam>& param) {
    if (!param) return nullptr;
    ISkeletonAssetSource& src = Source();
    TextAsset* atlas = src.GetText(param->AtlasKey());
    Asset* material = src.GetMaterial(param->MaterialKey());
    TextAsset* skel = src.GetText(param->SkeletonKey());
    return Assemble(*param, atlas, material, skel);
}

// Loads the assets one after another and stops at the first that is missing. With pathSkeleton
// "a/b" and no matSuffix the keys are "a/b.atlas", "a/b_Material" and "a/b.skel". The parameter is
// taken by value so that the coroutine keeps it alive across its waits.
Task<std::shared_ptr<SkeletonDataAsset>> SkeletonUtil::LoadSkeletonDataAssetAsync(std::shared_ptr<SkeletonParam> param) {
    if (!param) co_return nullptr;
    ISkeletonAssetSource& src = Source();
    TextAsset* atlas = co_await src.GetTextAsync(param->AtlasKey());
    if (!atlas) {
        Debug::LogError("load skeleton asset failed: " + param->AtlasKey());
        co_return nullptr;
    }
    Asset* material = co_await src.GetMaterialAsync(param->MaterialKey());
    if (!material) {
        Debug::LogError("load skeleton asset failed: " + param->MaterialKey());
        co_return nullptr;
    }
    TextAsset* skel = co_await src.GetTextAsync(param->SkeletonKey());
    if (!skel) {
        Debug::LogError("load skeleton asset failed: " + param->SkeletonKey());
        co_return nullptr;
    }
    co_return Assemble(*param, atlas, material, skel);
}

AsyncLoadSkeletonOperation::AsyncLoadSkeletonOperation(std::shared_ptr<SkeletonParam> param) {
    auto task = SkeletonUtil::LoadSkeletonDataAssetAsync(std::move(param));
    // The callback holds the state itself, not this object, so the operation may be dropped before
    // the load ends.
    std::shared_ptr<State> state = mState;
    // A failed load also finishes, so a waiting script always resumes.
    task.OnCompleted([state, task] {
        if (!task.IsFaulted()) state->asset = task.GetResult();
        else Debug::LogException(task.Exception());
        // Set last, so a script that sees the operation finished can read the asset. The asset is
        // still null when the load failed or an asset was missing.
        state->finished = true;
    });
}

std::shared_ptr<AsyncLoadSkeletonOperation> SkeletonUtil::BuildSkeletonDataAssetAsync(
    const std::shared_ptr<SkeletonParam>& param) {
    if (!param) {
        Debug::LogError("BuildSkeletonDataAssetAsync error! param could't be null!");
        return nullptr;
    }
    return std::make_shared<AsyncLoadSkeletonOperation>(param);
}

SkeletonGraphic* SkeletonUtil::CreateSkeletonGraphic(const std::shared_ptr<SkeletonParam>& param) {
    if (!param) {
        Debug::LogError("create skeleton animation error! param could't be null!");
        return nullptr;
    }
    GameObject* go = GameObject::Create(kDefaultName);
    go->AddComponent<RectTransform>();
    auto* graphic = go->AddComponent<SkeletonGraphic>();
    std::shared_ptr<SkeletonDataAsset> data = BuildSkeletonDataAsset(param);
    // A missing asset means no data (not a graphic over broken data).
    bool complete = true;
    const AtlasAsset* atlas = data->atlasAssets.empty() ? nullptr : data->atlasAssets.front().get();
    // Pairs each part with its key, so the loop logs every missing asset rather than just the
    // first.
    const std::pair<bool, std::string> parts[] = {{atlas && atlas->atlasFile, param->AtlasKey()},
                                                  {atlas && !atlas->materials.empty() && atlas->materials.front(),
                                                   param->MaterialKey()},
                                                  {static_cast<bool>(data->skeletonJSON), param->SkeletonKey()}};
    for (const auto& [present, key] : parts)
        if (!present) {
            Debug::LogError("create skeleton animation: missing asset " + key);
            complete = false;
        }
    if (complete) {
        // Initialize builds from the data, so the data has to be handed over first. A failed
        // Initialize falls through to the error below.
        graphic->SetOwnedData(data);
        if (graphic->Initialize(true)) return graphic;
    }
    Debug::LogError("create skeleton animation error! build skeleton data failed: " + param->pathSkeleton);
    return nullptr;
}

SkeletonGraphic* SkeletonUtil::CreateSkeletonGraphic(const std::string& pathSkeleton, float scale, Transform* parent,
                                                     const std::string& name, std::shared_ptr<SkeletonParam> param) {
    if (pathSkeleton.empty()) {
        Debug::LogError("create skeleton animation error! pathSkeleton could't be empty!");
        return nullptr;
    }
    if (!param) param = std::make_shared<SkeletonParam>();
    // Writes into the caller's own param object when one was passed, replacing its path.
    param->pathSkeleton = pathSkeleton;
    SkeletonGraphic* graphic = CreateSkeletonGraphic(param);
    if (!graphic) return nullptr;
    GameObject* go = graphic->gameObject();
    if (!name.empty()) go->SetName(name);
    Transform* t = go->transform();
    // The parent is set first, so the position and scale below are relative to it.
    if (parent) t->SetParent(parent, false);
    t->SetLocalPosition({0, 0, 0});
    // This scale sizes the transform only. The scale in param goes into the skeleton data, and the
    // two are independent.
    t->SetLocalScale({scale, scale, scale});
    // Takes the parent's layer so that cameras which select by layer treat the graphic like its
    // parent.
    if (parent) go->SetLayer(parent->gameObject()->layer());
    return graphic;
}

void SkeletonController::Awake() {
    mUISkeleton = GetComponent<SkeletonGraphic>();
    m3DSkeleton = GetComponent<SkeletonAnimation>();
}

// Plays the list in order on track 0 and loops just the last entry: for three names the first two
// play once and the third repeats. A single name is both first and last, so it loops straight
// away.
void SkeletonController::Queue(AnimationState& state) {
    for (size_t i = 0; i < Animations.size(); ++i) {
        const bool last = i + 1 == Animations.size();
        if (i == 0) state.SetAnimation(0, Animations[i], last);
        else state.AddAnimation(0, Animations[i], last, 0);
    }
}

void SkeletonController::OnEnable() {
    if (SkeletonGraphic* ui = mUISkeleton.get()) {
        if (AnimationState* state = ui->state()) {
            // Without a list the UI skeleton restarts its own starting animation.
            if (Animations.empty()) state->SetAnimation(0, ui->startingAnimation, ui->startingLoop);
            else Queue(*state);
        }
    }
    if (SkeletonAnimation* world = m3DSkeleton.get()) {
        // The state is read after this call, because a forced Initialize may replace it. Without a
        // list this is all the world skeleton gets.
        world->Initialize(true);
        if (!Animations.empty())
            if (AnimationState* state = world->state()) Queue(*state);
    }
}

// Resets the UI skeleton alone, so no pose or track is left over at the next enable. The world
// skeleton is initialised again in OnEnable instead.
void SkeletonController::OnDisable() {
    SkeletonGraphic* ui = mUISkeleton.get();
    if (!ui || !ui->skeleton()) return;
    ui->skeleton()->SetToSetupPose();
    ui->state()->ClearTracks();
}
