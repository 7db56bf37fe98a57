/*
 * Converts loosely typed script values into the exact Java types a signature asks for, makes the
 * static call and unpacks the result. Each typed method runs ConvertLuaArgs, then Call with the
 * expected return type, then As on the result. Arguments are converted before the Java class is
 * opened, so a bad one throws without reaching Java.
 */
#include "HUD/Common/LuaCallJava/NativeBridge.h"

#include <stdexcept>

namespace Tarvik {
namespace {

using Engine::Android::JavaType;
using Engine::Android::JavaValue;
using LuaValue = NativeBridge::LuaValue;

// k counts from 1, matching the script's table index. Being noreturn lets the helpers below end
// with this call and no return value.
[[noreturn]] void BadArg(size_t k, const char* want) {
    throw std::invalid_argument("NativeBridge: argument " + std::to_string(k) + " is not " + want);
}

// Accepts both number kinds, since a script may pass 2 where a double is wanted.
double Number(const LuaValue& v, size_t k) {
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    BadArg(k, "a number");
}

// A fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
long long Integer(const LuaValue& v, size_t k) {
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
    BadArg(k, "a number");
}

// The first UTF-16 code unit of a UTF-8 text.
char16_t FirstChar(const std::string& s, size_t k) {
    // An empty text has no first character to send, so it is refused instead of becoming a zero
    // char.
    if (s.empty()) BadArg(k, "a non-empty text");
    // Bytes past the end read as 0, so a text cut off inside a multi-byte character is never read
    // out of bounds.
    auto b = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    unsigned c = b(0);
    char32_t cp;
    // The lead byte's high bits tell the length, and each following byte adds six bits. For
    // example E2 82 AC has 14 in its upper four bits, so it gives 0x2000 | 0x80 | 0x2C = 0x20AC.
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6) cp = ((c & 0x1F) << 6) | (b(1) & 0x3F);
    else if ((c >> 4) == 14) cp = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    else cp = ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    // Code points beyond 16 bits need two units and only the high surrogate is returned: 0x1F600
    // gives 0xD800 + 0x3D = 0xD83D.
    if (cp >= 0x10000) return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    return static_cast<char16_t>(cp);
}

template <class T>
T As(const JavaValue& v) {
    // The held type must match exactly; nothing is widened, so an int32_t result does not pass as
    // int64_t.
    if (const auto* t = std::get_if<T>(&v)) return *t;
    throw Engine::Android::JavaException("unexpected Java result type");
}

}  // namespace

std::vector<JavaValue> NativeBridge::ConvertLuaArgs(Sig methodSignature, const LuaArgs& luaArgs) {
    std::vector<JavaValue> out;
    if (!luaArgs) return out;
    // Two parentheses and the return letter are not arguments: "(AI)V" has 5 characters, so n is 2
    // and the letters sit at indexes 1 and 2. Under 3 characters n is 0, which also keeps the
    // unsigned subtraction from wrapping.
    const size_t n = methodSignature.size() >= 3 ? methodSignature.size() - 3 : 0;
    for (size_t k = 1; k <= n; ++k) {
        const char letter = methodSignature[k];
        const LuaValue nil;
        // A table shorter than the signature is filled up with nil, which 'A' accepts as a Java
        // null and the other letters reject. Surplus elements are ignored.
        const LuaValue& v = k <= luaArgs->size() ? (*luaArgs)[k - 1] : nil;
        switch (letter) {
            case 'A':
                if (std::holds_alternative<std::monostate>(v)) out.emplace_back(std::monostate{});
                else if (const auto* s = std::get_if<std::string>(&v)) out.emplace_back(*s);
                else BadArg(k, "a text");
                break;
            // The integer letters narrow without a range check, so 300 passed as 'B' becomes 44.
            case 'B': out.emplace_back(static_cast<int8_t>(Integer(v, k))); break;
            case 'C':
                if (const auto* s = std::get_if<std::string>(&v)) out.emplace_back(FirstChar(*s, k));
                else BadArg(k, "a text");
                break;
            case 'D': out.emplace_back(Number(v, k)); break;
            case 'F': out.emplace_back(static_cast<float>(Number(v, k))); break;
            case 'I': out.emplace_back(static_cast<int32_t>(Integer(v, k))); break;
            case 'J': out.emplace_back(static_cast<int64_t>(Integer(v, k))); break;
            case 'S': out.emplace_back(static_cast<int16_t>(Integer(v, k))); break;
            case 'Z':
                // Only a real boolean fits; 0 and 1 are rejected.
                if (const auto* b = std::get_if<bool>(&v)) out.emplace_back(*b);
                else BadArg(k, "a boolean");
                break;
            default: throw std::invalid_argument("Error methodSignature: " + methodSignature);
        }
    }
    return out;
}

JavaValue NativeBridge::Call(Sig className, Sig methodName, const std::vector<JavaValue>& args, JavaType type) {
    Engine::Android::AndroidJavaClass cls(className);
    return cls.CallStatic(methodName, args, type);
}

void NativeBridge::CallStaticVoidMethod(Sig c, Sig m, Sig s, const LuaArgs& a) { Call(c, m, ConvertLuaArgs(s, a), JavaType::Void); }

std::optional<std::string> NativeBridge::CallStaticStringMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    JavaValue v = Call(c, m, ConvertLuaArgs(s, a), JavaType::String);
    // A null Java string becomes nullopt, which keeps it distinct from an empty text.
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    return As<std::string>(v);
}

bool NativeBridge::CallStaticBooleanMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<bool>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Boolean));
}
int8_t NativeBridge::CallStaticByteMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<int8_t>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Byte));
}
char16_t NativeBridge::CallStaticCharMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<char16_t>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Char));
}
int16_t NativeBridge::CallStaticShortMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<int16_t>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Short));
}
int32_t NativeBridge::CallStaticIntMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<int32_t>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Int));
}
int64_t NativeBridge::CallStaticLongMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<int64_t>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Long));
}
float NativeBridge::CallStaticFloatMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<float>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Float));
}
double NativeBridge::CallStaticDoubleMethod(Sig c, Sig m, Sig s, const LuaArgs& a) {
    return As<double>(Call(c, m, ConvertLuaArgs(s, a), JavaType::Double));
}

// Bypasses ConvertLuaArgs, so the text is passed whole as the single argument.
char16_t NativeBridge::CSharpCallStaticCharMethod(Sig c, Sig m, Sig, const std::string& args) {
    return As<char16_t>(Call(c, m, {JavaValue(args)}, JavaType::Char));
}

}  // namespace Tarvik
