/*
 * Gives the atlas asset, the skeleton data asset and the two skeleton components a registered
 * name, a base type and a list of named fields. Everything runs behind a once flag, so repeated or
 * concurrent calls register nothing twice and return only after the first has finished.
 */
#include "platform/skeleton/SkeletonTypes.h"

#include <mutex>

#include "platform/assets/TextAsset.h"
#include "platform/core/TypeInfo.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/render/Material.h"
#include "platform/ui/UITypes.h"

namespace Engine {

void RegisterSkeletonTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs before the registrations below, one of which names Graphic as its base.
        RegisterUITypes();
        // Names are written out apart from the C++ members, so renaming a member leaves its
        // registered name unchanged.
        TypeInfo::Register<AtlasAsset, Asset>("Engine.Skeleton.AtlasAsset")
            .Field("atlasFile", &AtlasAsset::atlasFile)
            .Field("materials", &AtlasAsset::materials);
        TypeInfo::Register<SkeletonDataAsset, Asset>("Engine.Skeleton.SkeletonDataAsset")
            .Field("scale", &SkeletonDataAsset::scale)
            .Field("defaultMix", &SkeletonDataAsset::defaultMix)
            .Field("atlasAssets", &SkeletonDataAsset::atlasAssets)
            .Field("skeletonJSON", &SkeletonDataAsset::skeletonJSON);
        TypeInfo::Register<SkeletonGraphic, Graphic>("Engine.Skeleton.SkeletonGraphic")
            .Field("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset)
            .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
            .Field("startingLoop", &SkeletonGraphic::startingLoop);
        TypeInfo::Register<SkeletonAnimation, MonoBehaviour>("Engine.Skeleton.SkeletonAnimation")
            .Field("skeletonDataAsset", &SkeletonAnimation::skeletonDataAsset)
            .Field("AnimationName", &SkeletonAnimation::AnimationName)
            .Field("loop", &SkeletonAnimation::loop);
    });
}

}  // namespace Engine
