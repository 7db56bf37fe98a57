#pragma once
// Page-to-app messages of the web build: {"MsgType", "Msg"} texts; "url" keeps the page URL's query parameters.
#include <map>
#include <optional>
#include <string>

#include "BaseFrame/Common/Singleton.h"

namespace Tarvik {

template <class T>
struct JsMessage {
    std::optional<std::string> MsgType;
    std::optional<T> Msg;
};

class WebGLBridge : public Singleton<WebGLBridge> {
public:
    static constexpr const char* kReceiveMethod = "JsCallApp";

    void Awake() override;

    // Throws on text that is no JSON object or a "url" message without "Msg"; parameters then stay unchanged.
    void JsCallApp(const std::string& msg);
    // The stored value, or the empty text.
    std::string GetUrlParam(const std::string& key) const;
    void ParseURL(const std::optional<std::string>& msg);

    std::map<std::string, std::string> _urlParams;
};

}  // namespace Tarvik
