#pragma once
// Reads object templates and scenes (JSON) into ObjectTemplate.
//   {"format":1,"root":{object}}            a template
//   {"format":1,"roots":[{object},...]}     a scene
//   object: {"id":1,"name":"Panel","active":true,"layer":0,"tag":"Untagged",
//            "transform":{"id":2,"rect":true,"pos":[x,y,z],"rot":[x,y,z,w],"scale":[x,y,z],
//                         "anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[w,h],"pivot":[.5,.5],
//                         "offsetMin":[0,0],"offsetMax":[0,0]},      (rect: pos is anchoredPosition and z)
//            "components":[{"id":3,"type":"Tarvik.BaseWindow","enabled":true,"fields":{...}}],
//            "children":[{object},...]}
//   values: numbers, strings, bools; enums by member name or number; vectors as arrays; records as
//   objects; arrays as arrays; {"ref":id} (object, transform or component of the same file),
//   {"asset":key[,"type":name]}, {"builtin":name}, null; events as
//   [{"target":{"ref":id},"method":"Name","arg":value}].
// A file that is not such a document (bad JSON, wrong structure, duplicate ids, references to ids the
// file lacks, absurd sizes) gives null and a clear error. Content problems are logged and the rest
// kept: an unknown component type is skipped, an unknown field warned about, a value of the wrong
// kind leaves the field's default.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/assets/ObjectTemplate.h"

namespace Engine {

class IAssetResolver;

struct TemplateReadOptions {
    std::string name;                  // names the file in messages
    IAssetResolver* assets = nullptr;  // for {"asset":...}; none: such values are errors
    bool scene = false;                // expect "roots" instead of "root"
};

class TemplateReader {
public:
    static constexpr size_t kMaxBytes = 64u << 20;
    static constexpr int kMaxDepth = 256;          // JSON nesting
    static constexpr size_t kMaxObjects = 100000;
    static constexpr size_t kMaxComponents = 400000;
    static constexpr size_t kMaxArrayItems = 1u << 20;

    // Main thread (types and assets are looked up). The error, if any, is also logged.
    static std::shared_ptr<const ObjectTemplate> Read(std::string_view text, const TemplateReadOptions& options,
                                                      std::string* error = nullptr);
    static std::shared_ptr<const ObjectTemplate> Read(const nlohmann::json& doc, const TemplateReadOptions& options,
                                                      std::string* error = nullptr);
    // Size and depth checks, then the JSON parse. Any thread; nothing is logged.
    static bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error);
};

}  // namespace Engine
