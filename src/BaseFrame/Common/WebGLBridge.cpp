/*
 * Receives messages from the hosting page and keeps the query parameters of its URL. Awake
 * registers JsCallApp with the router; a "url" message goes on to ParseURL, which fills the map
 * that GetUrlParam reads. Parameters accumulate: a later URL overwrites the keys it repeats and
 * leaves the others in place.
 */
#include "BaseFrame/Common/WebGLBridge.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "BaseFrame/Common/ConfigUtil.h"
#include "platform/core/Debug.h"
#include "platform/shell/MessageRouter.h"

namespace Tarvik {
namespace {

std::optional<std::string> TextMember(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(std::string("member \"") + key + "\" is not a string");
    return it->get<std::string>();
}

}  // namespace

void WebGLBridge::Awake() {
    Singleton<WebGLBridge>::Awake();
    Engine::Shell::MessageRouter::Register<WebGLBridge>(kReceiveMethod,
                                                        [](WebGLBridge& b, const std::string& t) { b.JsCallApp(t); });
}

void WebGLBridge::JsCallApp(const std::string& msg) {
    auto j = nlohmann::json::parse(msg);
    if (!j.is_object()) throw std::invalid_argument("JsCallApp: the message is not a JSON object");
    // Both members are type-checked before anything is stored. Message types other than "url" are
    // logged and have no further effect.
    JsMessage<std::string> m{TextMember(j, "MsgType"), TextMember(j, "Msg")};
    Engine::Debug::Log("JsCallApp " + msg);
    if (m.MsgType == "url") {
        if (!m.Msg) throw std::invalid_argument("JsCallApp: the \"url\" message has no Msg");
        ParseURL(m.Msg);
    }
}

void WebGLBridge::ParseURL(const std::optional<std::string>& msg) {
    std::string_view url = msg ? std::string_view(*msg) : std::string_view();
    auto q = url.rfind('?');
    // Without a question mark the whole text is taken as parameters, so "a=1&b=2" works as well as
    // a full URL.
    std::string_view ps = q == std::string_view::npos ? url : url.substr(q + 1);
    if (!msg || ps.empty()) {
        Engine::Debug::Log("webgl parse  url error ps is null");
        return;
    }
    auto parts = ConfigUtil::Split(ps, '&');
    Engine::Debug::Log("webgl parse " + std::to_string(parts.size()) + " url params from " + std::string(ps));
    for (std::string_view part : parts) {
        auto pieces = ConfigUtil::Split(part, '=');
        // A piece without "=", such as "debug", is skipped, and a repeated key keeps its last
        // value. Percent escapes are stored as written.
        if (pieces.size() >= 2) _urlParams[std::string(pieces[0])] = std::string(pieces[1]);
    }
}

// A missing key and a key stored with an empty value look the same to the caller.
std::string WebGLBridge::GetUrlParam(const std::string& key) const {
    auto it = _urlParams.find(key);
    return it == _urlParams.end() ? std::string() : it->second;
}

}  // namespace Tarvik
