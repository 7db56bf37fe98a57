/*
 * Views the stored bytes as text without copying, so SetBytes invalidates earlier views.
 */
#include "platform/assets/TextAsset.h"

namespace Engine {

Asset::~Asset() = default;

std::string_view TextAsset::text() const {
    std::string_view t = mBytes;
    if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

}  // namespace Engine
