#pragma once
// UTF-8 text helpers.
#include <string>
#include <string_view>

namespace Tarvik {

class Utf8Text {
public:
    // The bytes decoded as UTF-8 text: every invalid sequence becomes U+FFFD.
    static std::string DecodeLossy(std::string_view bytes);
};

}  // namespace Tarvik
