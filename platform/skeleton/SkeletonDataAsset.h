#pragma once
// Skeleton data as an asset: the ".skel" text, its atlases (text and materials), scale and mixes.
// Parsed once on first use and cached.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/skeleton/SkeletonData.h"

namespace Engine {

class TextAsset;
class Material;

class AtlasAsset : public Asset {
public:
    Ref<TextAsset> atlasFile;
    std::vector<Ref<Asset>> materials;  // the page materials
    // Null (and the error) when the text is missing or bad.
    const Atlas* GetAtlas(std::string* error = nullptr);

private:
    std::unique_ptr<Atlas> mAtlas;
};

struct MixPair {
    std::string from, to;
    float duration = 0;
};

class SkeletonDataAsset : public Asset {
public:
    float scale = 0.01f;
    float defaultMix = 0.2f;
    std::vector<MixPair> fromAnimation;  // the per-pair mix table
    std::vector<Ref<AtlasAsset>> atlasAssets;
    Ref<TextAsset> skeletonJSON;
    // Atlas objects built together with this data (kept alive by it).
    std::vector<std::shared_ptr<AtlasAsset>> ownedAtlases;

    // Null when there is no data (a missing text or atlas, a parse error); the error is logged once.
    std::shared_ptr<const SkeletonData> GetSkeletonData(bool quiet = false);
    const Atlas* atlas();
    // Forgets the parsed data (after changing the inputs).
    void Clear();

private:
    std::shared_ptr<const SkeletonData> mData;
    bool mFailed = false;
};

}  // namespace Engine
