/*
 * Loads skeleton data lazily: the first request parses the atlas text, then the skeleton JSON
 * against that atlas, scales the lengths and prepares the result for drawing. Atlas and skeleton
 * are cached separately, each by its own asset. A failed skeleton load is remembered too, so later
 * requests return null without parsing or logging until Clear.
 */
#include "platform/skeleton/SkeletonDataAsset.h"

#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/render/Material.h"

namespace Engine {

const Atlas* AtlasAsset::GetAtlas(std::string* error) {
    if (mAtlas) return mAtlas.get();
    if (!atlasFile) {
        if (error) *error = "no atlas text";
        return nullptr;
    }
    std::string e;
    mAtlas = Atlas::Parse(atlasFile->text(), &e);
    if (!mAtlas && error) *error = atlasFile->name() + ": " + e;
    return mAtlas.get();
}

const Atlas* SkeletonDataAsset::atlas() {
    for (auto& a : atlasAssets)
        if (a)
            if (const Atlas* at = a->GetAtlas()) return at;
    return nullptr;
}

void SkeletonDataAsset::Clear() {
    mData.reset();
    mFailed = false;
}

std::shared_ptr<const SkeletonData> SkeletonDataAsset::GetSkeletonData(bool quiet) {
    if (mData || mFailed) return mData;
    std::string error;
    const Atlas* at = nullptr;
    // Stops at the first atlas that parses. An earlier one that failed leaves its message in
    // error, which is why the test below also accepts a non-empty error once an atlas was found.
    for (auto& a : atlasAssets)
        if (a && (at = a->GetAtlas(&error))) break;
    if (!skeletonJSON) error = "no skeleton text";
    else if (!at && error.empty()) error = "no atlas";
    if (error.empty() || (at && skeletonJSON)) {
        error.clear();
        auto d = SkeletonData::Parse(skeletonJSON->text(), at, &error);
        if (d) {
            for (auto& b : d->bones) {
                b.x *= scale;
                b.y *= scale;
            }
            for (auto& slotAtts : d->skin)
                for (auto& att : slotAtts) {
                    att.x *= scale;
                    att.y *= scale;
                    att.width *= scale;
                    att.height *= scale;
                }
            for (auto& anim : d->animations)
                for (auto& tl : anim.timelines)
                    if (tl.kind == Timeline::Kind::Translate)
                        for (float& v : tl.values) v *= scale;
            // Must follow the scaling, since corners and curves are derived from the scaled
            // values: at scale 0.01 an x of 250 is 2.5 by now.
            d->Prepare(at);
            mData = std::move(d);
            return mData;
        }
        error = skeletonJSON->name() + ": " + error;
    }
    mFailed = true;
    if (!quiet) Debug::LogError("Skeleton data " + name() + ": " + error);
    return nullptr;
}

}  // namespace Engine
