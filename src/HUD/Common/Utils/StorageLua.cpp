/*
 * Makes saved preferences and file operations callable from Lua. PublishStorageUtils binds C++
 * functions to script names under Tarvik, so a script call goes to the implementation with almost
 * no code in between. Files can be reached in two ways: FileUtils offers plain static calls, while
 * the AsyncIO classes are operation objects whose state a script reads through properties.
 * PublishFoundationUtils runs this step for a Lua state, between the time and the encrypt
 * bindings.
 */
#include "HUD/Common/Utils/AsyncIO.h"
#include "HUD/Common/Utils/FileUtils.h"
#include "HUD/Common/Utils/FoundationLua.h"
#include "HUD/Common/Utils/PlayerPrefsUtil.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishStorageUtils(Engine::Lua::LuaState& lua) {
    using Engine::Lua::Class;
    using P = PlayerPrefsUtil;
    // GetInt is bound twice through lambdas, so a script may pass a key alone or a key with a
    // default; one function pointer could not offer both argument counts.
    Class<PlayerPrefsUtil>(lua, "Tarvik.PlayerPrefsUtil")
        .Static("SetBool", &P::SetBool)
        .Static("GetBool", &P::GetBool)
        .Static("SetString", &P::SetString)
        .Static("GetString", &P::GetString)
        .Static("SetFloat", &P::SetFloat)
        .Static("GetFloat", &P::GetFloat)
        .Static("SetInt", &P::SetInt)
        .Static("GetInt", [](const std::string& key) { return P::GetInt(key); })
        .Static("GetInt", [](const std::string& key, int def) { return P::GetInt(key, def); })
        .Static("SetIntArray", &P::SetIntArray)
        .Static("GetIntArray", &P::GetIntArray)
        .Static("SetFloatArray", &P::SetFloatArray)
        .Static("GetFloatArray", &P::GetFloatArray)
        .Static("SetStringArray", &P::SetStringArray)
        .Static("GetStringArray", &P::GetStringArray)
        .Static("SetVector2", &P::SetVector2)
        .Static("GetVector2", &P::GetVector2)
        .Static("SetVector3", &P::SetVector3)
        .Static("GetVector3", &P::GetVector3)
        .Static("SetQuaternion", &P::SetQuaternion)
        .Static("GetQuaternion", &P::GetQuaternion)
        .Static("DeleteKey", &P::DeleteKey)
        .Static("DeleteAll", &P::DeleteAll);

    // No constructor is published, so scripts can read a failure's message but not build one here.
    Class<FileFailure>(lua, "Tarvik.FileFailure").Field("Message", &FileFailure::Message);
    Class<FileUtils>(lua, "Tarvik.FileUtils")
        .Static("CopyFilesRecursively", &FileUtils::CopyFilesRecursively)
        .Static("DeleteInDir", &FileUtils::DeleteInDir)
        .Static("Delete", &FileUtils::Delete)
        .Static("CreateDir", &FileUtils::CreateDir)
        .Static("DeleteFile", &FileUtils::DeleteFile)
        .Static("WriteAllBytes", &FileUtils::WriteAllBytes);

    using namespace AsyncIO;
    // The shared base: both classes below inherit its three state properties.
    Class<FileOperation>(lua, "Tarvik.AsyncIO.FileOperation")
        .Property("keepWaiting", &FileOperation::keepWaiting)
        .Property("err", &FileOperation::err)
        .Property("mFinished", &FileOperation::mFinished)
        .Static("CoWriteAllBytes", &FileOperation::CoWriteAllBytes)
        .Static("CoReadAllBytes", &FileOperation::CoReadAllBytes);
    Class<AsyncIO::CoWriteAllBytes>(lua, "Tarvik.AsyncIO.CoWriteAllBytes")
        .Base<FileOperation>()
        .Ctor<std::string, std::string>();
    // Adds the bytes to the inherited state.
    Class<AsyncIO::CoReadAllBytes>(lua, "Tarvik.AsyncIO.CoReadAllBytes")
        .Base<FileOperation>()
        .Ctor<std::string>()
        .Property("bytes", &AsyncIO::CoReadAllBytes::bytes);
}

}  // namespace Tarvik
