/*
 * Binds the LZ4 codec, the sorted integer set and two helper classes to a Lua state.
 * PublishScriptUtils is the way in and runs three binders that do not depend on each other. Byte
 * buffers and the set's members are copied into vectors on their way to a script, so changing them
 * there leaves the C++ data as it was.
 */
#include "HUD/Common/Utils/ScriptUtilsLua.h"

#include "HUD/Common/Utils/CollectionsGenericUtil.h"
#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"
#include "HUD/Common/Utils/IntSortedSet.h"
#include "HUD/Common/Utils/StringUtil.h"

namespace Tarvik {
namespace {

namespace L = Engine::Lua;
using DataPacker::LZ4;
using ByteOut = L::Out<std::vector<uint8_t>>;

std::vector<uint8_t> ToScript(const LZ4::Bytes& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// Scripts pass byte strings and get the output array as an extra result: local n, bytes = LZ4.X(str, cap).
void PublishLZ4(L::LuaState& lua) {
    // The wrappers share one pattern: the codec fills a local Bytes, which is copied to the output
    // parameter, and its int result is returned.
    L::Class<LZ4>(lua, "Tarvik.DataPacker.LZ4")
        .Static("DecodeFromLuaStr", [](std::string_view str, ByteOut& output, int outputLength) {
            LZ4::Bytes out;
            try {
                int n = LZ4::DecodeFromLuaStr(str, out, outputLength);
                output = ToScript(out);
                return n;
            } catch (...) {
                // Whatever was produced before the failure still goes to the output, and then the
                // same exception travels on. The other two wrappers leave the output untouched
                // when the codec throws.
                output = ToScript(out);
                throw;
            }
        })
        .Static("EncodeFromLuaStr", [](std::string_view str, ByteOut& output, int outputLength, bool hc) {
            LZ4::Bytes out;
            int n = LZ4::EncodeFromLuaStr(str, out, outputLength, hc);
            output = ToScript(out);
            return n;
        })
        .Static("DecodeFromHexStr", [](std::string_view hexStr, ByteOut& output, int outputLength) {
            LZ4::Bytes out;
            int n = LZ4::DecodeFromHexStr(hexStr, out, outputLength);
            output = ToScript(out);
            return n;
        });
}

void PublishIntSortedSet(L::LuaState& lua) {
    using S = IntSortedSet;
    // Max and Min are 0 for an empty set, which a real member 0 also gives, so a script should
    // look at Count first.
    L::Class<S>(lua, "Tarvik.IntSortedSet")
        .Ctor<>()
        .Property("Max", &S::Max)
        .Property("Min", &S::Min)
        .Property("Count", &S::Count)
        // The members in ascending order (a copy).
        .Method("GetSet", [](S& s) { return std::vector<int>(s.GetSet().begin(), s.GetSet().end()); })
        .Method("Add", &S::Add)
        .Method("Remove", &S::Remove)
        .Method("RemoveWhere", &S::RemoveWhere)
        .Field("predicate", &S::predicate);
    // RemoveWhere takes these values. Scripts refer to them by the names given here, so renaming
    // one breaks its callers.
    L::Enum<S::ECondition>(lua, "Tarvik.IntSortedSet.ECondition")
        .Value("Exceed", S::ECondition::Exceed).Value("NotExceed", S::ECondition::NotExceed)
        .Value("LessThen", S::ECondition::LessThen).Value("NotLessThen", S::ECondition::NotLessThen);
}

void PublishHelpers(L::LuaState& lua) {
    // The optional carries a missing string on to GetByteCount, which decides what it counts as.
    L::Class<StringUtil>(lua, "Tarvik.StringUtil")
        .Static("GetByteCount", [](std::optional<std::string> s) { return StringUtil::GetByteCount(s); })
        // Lua strings are immutable: the filled buffer comes back as a second result.
        .Static("HexStringToBytes", [](std::string_view source, std::string buffer) {
            // The script's buffer sets the length and starting contents of b, so bytes the
            // conversion does not write come back as they were passed.
            std::vector<uint8_t> b(buffer.begin(), buffer.end());
            int n = StringUtil::HexStringToBytes(source, b);
            return std::make_tuple(n, b);
        });
    L::Class<CollectionsGenericUtil>(lua, "Tarvik.CollectionsGenericUtil")
        .Static("CreateVector3List", &CollectionsGenericUtil::CreateVector3List);
}

}  // namespace

// Needs to run for each Lua state that is to see these classes, since the binders write only to
// the one given.
void PublishScriptUtils(L::LuaState& lua) {
    PublishLZ4(lua);
    PublishIntSortedSet(lua);
    PublishHelpers(lua);
}

}  // namespace Tarvik
