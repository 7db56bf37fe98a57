#pragma once
// Small edits of template text that keep it near-JSON, so mutated files reach the deeper readers.
#include <cstdint>
#include <string>

namespace TemplateMutator {

inline void Mutate(std::string& text, uint32_t r) {
    static const char* const kTokens[] = {
        "{", "}", "[", "]", ",", ":", "\"", "null", "true", "false", "0", "-1", "1.5", "1e309", "-2147483649",
        "9223372036854775808", "\"x\"", "{\"ref\":1}", "{\"ref\":99}", "{\"asset\":\"texts/hello\"}",
        "{\"asset\":\"../x\"}", "{\"builtin\":\"b\"}", "\"id\":1,", "\"children\":[{}],", "\"components\":[{}],",
        "{\"type\":\"Test.Kinds\"}", "[[[[", "]]]]", "\"rect\":true,", "\"\\u0000\"", "\"é\"", "[1,2,3,4,5]"};
    const size_t n = text.size();
    auto pos = [&](uint32_t k) { return n ? static_cast<size_t>(k % (n + 1)) : 0; };
    const uint32_t a = r >> 3, b = r * 2654435761u;
    switch (r % 6) {
        case 0:  // flip a byte
            if (n) text[pos(a) % n] = static_cast<char>(text[pos(a) % n] ^ (1 << (b % 8)));
            break;
        case 1: {  // delete a range
            size_t p = pos(a), len = 1 + b % 16;
            if (p < n) text.erase(p, len);
            break;
        }
        case 2: {  // duplicate a range
            size_t p = pos(a), len = 1 + b % 64;
            if (p < n) text.insert(pos(b), text.substr(p, len));
            break;
        }
        default: {  // insert a token
            const size_t count = sizeof(kTokens) / sizeof(kTokens[0]);
            text.insert(pos(a), kTokens[b % count]);
            break;
        }
    }
}

}  // namespace TemplateMutator
