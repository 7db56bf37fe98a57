#pragma once
// Reads an object-storage error document: <Error><Code/><Message/><RequestId/><HostId/>...</Error>.
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

struct StorageErrorXml {
    std::string code, message, requestId, hostId;  // absent fields stay empty

    // Null unless the text is an XML document whose root element is Error. Never throws.
    static std::optional<StorageErrorXml> Parse(std::string_view xml);
};

}  // namespace Engine
