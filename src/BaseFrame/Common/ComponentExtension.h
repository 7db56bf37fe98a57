#pragma once
// Engine helpers: layer mask by name, cache-busting download request, adding a component by type, PNG encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/net/HttpRequest.h"

namespace Engine {
class Texture2D;
}

namespace Tarvik {

class ComponentExtension {
public:
    // The single bit (layer index of `name` modulo 32); a name that is no layer has index -1, so bit 31.
    static int NameToLayerMask(const std::string& name);
    // The layer index of a built-in layer name, or -1.
    static int NameToLayer(const std::string& name);
    // An unsent GET request for `url` with a random query (joined with '&' when `url` has a query already),
    // time-out `timeout` seconds; a blank `url` gives an empty request without address.
    static Engine::Net::HttpRequest GetAntiCacheRequest(const std::optional<std::string>& url, int timeout);
    template <class T>
    static T* AddTypeComponent(Engine::GameObject* obj) {
        return obj ? obj->AddComponent<T>() : nullptr;
    }
    // The PNG file bytes of the texture's RGBA pixels; throws std::invalid_argument for no texture.
    static std::vector<uint8_t> EncodeTexToPNG(const Engine::Texture2D* tex);
};

}  // namespace Tarvik
