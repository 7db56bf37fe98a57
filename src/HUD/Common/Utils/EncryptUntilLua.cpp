/*
 * Registers the AES and digest functions with Lua as static members of Tarvik.EncryptUntil. They
 * are bound directly, with no wrapper in between; the helpers ToBase64 and FromBase64 are not
 * registered here.
 */
#include "HUD/Common/Utils/EncryptUntil.h"
#include "HUD/Common/Utils/FoundationLua.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishEncryptUntil(Engine::Lua::LuaState& lua) {
    Engine::Lua::Class<EncryptUntil>(lua, "Tarvik.EncryptUntil")
        .Static("AesEncryptor_Base64", &EncryptUntil::AesEncryptor_Base64)
        .Static("AesDecryptor_Base64", &EncryptUntil::AesDecryptor_Base64)
        .Static("SHA1Encrypt", &EncryptUntil::SHA1Encrypt)
        .Static("SHA1", &EncryptUntil::SHA1)
        .Static("SHA256Encrypt", &EncryptUntil::SHA256Encrypt)
        .Static("GetKeyByteArray", &EncryptUntil::GetKeyByteArray);
}

}  // namespace Tarvik
