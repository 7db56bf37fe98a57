/*
 * Reads the language list from parsed JSON in the array's order, which matters because the first
 * entry is the service's fallback. An empty array is accepted here and rejected later by
 * Localization::Init.
 */
#include "BaseFrame/Localization/Language.h"

#include <nlohmann/json.hpp>

namespace Tarvik {

std::optional<AllLanguage> AllLanguage::FromJson(const nlohmann::json& doc) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find("list");
    if (it == doc.end() || !it->is_array()) return std::nullopt;
    AllLanguage all;
    for (const auto& e : *it) {
        if (!e.is_object()) return std::nullopt;
        auto id = e.find("Id");
        // One bad entry refuses the whole list instead of being skipped. The type test precedes
        // get, and a value written as 2.0 fails it. A missing or mistyped Name or IsRtl merely
        // keeps its default.
        if (id == e.end() || !id->is_number_integer()) return std::nullopt;
        Language lan;
        lan.Id = id->get<int32_t>();
        if (auto n = e.find("Name"); n != e.end() && n->is_string()) lan.Name = n->get<std::string>();
        if (auto r = e.find("IsRtl"); r != e.end() && r->is_boolean()) lan.IsRtl = r->get<bool>();
        all.list.push_back(std::move(lan));
    }
    return all;
}

}  // namespace Tarvik
