#pragma once
// Annotation for the authoring editor's inspector (switch name, tips, default value); nothing reads it at run time.
#include <optional>
#include <string>

namespace Tarvik {

struct InspectorInfoAttribute {
    explicit InspectorInfoAttribute(std::optional<std::string> tips) : Tips(std::move(tips)) {}
    InspectorInfoAttribute(std::optional<std::string> switchName, std::optional<std::string> tips)
        : SwitchName(std::move(switchName)), Tips(std::move(tips)) {}
    InspectorInfoAttribute(std::optional<std::string> switchName, std::optional<std::string> tips, std::string defValue)
        : SwitchName(std::move(switchName)), Tips(std::move(tips)), DefValue(std::move(defValue)) {}

    std::optional<std::string> SwitchName;
    std::optional<std::string> Tips;
    std::string DefValue;
};

}  // namespace Tarvik
