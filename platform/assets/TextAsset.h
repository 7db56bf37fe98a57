#pragma once
// A text or binary file as an asset.
#include <string>
#include <string_view>

#include "platform/assets/Asset.h"

namespace Engine {

class TextAsset : public Asset {
public:
    TextAsset() = default;
    TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), mBytes(std::move(bytes)) {}

    const std::string& bytes() const { return mBytes; }
    void SetBytes(std::string bytes) { mBytes = std::move(bytes); }
    // The bytes as UTF-8 text, without a leading byte-order mark.
    std::string_view text() const;

private:
    std::string mBytes;
};

}  // namespace Engine
