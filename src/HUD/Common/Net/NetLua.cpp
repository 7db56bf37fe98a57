/*
 * Exposes the HTTP, MIME and upload classes to Lua, binding C++ members directly where their
 * signatures fit. Lambdas step in where the two sides differ: omitted arguments become defaults,
 * Lua strings become byte containers, an empty error becomes nullopt, and the response headers and
 * the MIME map become tables. RegisterNetTypes does the process-wide type registration once, while
 * PublishNet fills the one Lua state it is given. Objects that scripts wait on are bound with
 * their finished flag and keepWaiting.
 */
#include "HUD/Common/Net/NetLua.h"

#include <mutex>

#include "HUD/Common/Net/FileContentType.h"
#include "HUD/Common/Net/HttpAsyncOperationHandler.h"
#include "HUD/Common/Net/HttpRequest.h"
#include "HUD/Common/Net/UploadSystem/CloudUploadSystem.h"
#include "HUD/Common/Net/UploadSystem/UploadAsyncOperationHandler.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"

using namespace Engine::Lua;
namespace ENet = Engine::Net;

void RegisterNetTypes() {
    static std::once_flag once;
    // If registration throws, call_once leaves the flag unset, so the next call tries again; after
    // a success further calls do nothing.
    std::call_once(once, [] {
        Engine::RegisterPackageAssetTypes();
        Engine::TypeInfo::Register<HttpRequest, Engine::MonoBehaviour>("HttpRequest");
    });
}

namespace {

void PublishPlatformObjects(LuaState& lua) {
    Class<Engine::Texture2D>(lua, "Engine.Texture2D")
        .Base<Engine::Object>()
        .Property("width", &Engine::Texture2D::width)
        .Property("height", &Engine::Texture2D::height)
        .Property("isReadable", &Engine::Texture2D::isReadable)
        .Method("GetPixel", &Engine::Texture2D::GetPixel);
    Class<Engine::AudioClip>(lua, "Engine.AudioClip")
        .Base<Engine::Object>()
        .Property("channels", &Engine::AudioClip::channels)
        .Property("frequency", &Engine::AudioClip::frequency)
        .Property("samples", &Engine::AudioClip::samples)
        .Property("length", &Engine::AudioClip::length);
    // These are the types ContainerOf can match to a decoded container, so a script names the
    // format it expects and DecodeAudioClip rejects data of another.
    Enum<Engine::AudioType>(lua, "Engine.AudioType")
        .Value("WAV", Engine::AudioType::WAV)
        .Value("MPEG", Engine::AudioType::MPEG)
        .Value("OGGVORBIS", Engine::AudioType::OGGVORBIS);

    // Lua strings can hold arbitrary bytes, so binary data arrives as std::string. An omitted file
    // name or MIME type is passed to AddBinaryData as an empty string.
    Class<ENet::HttpForm>(lua, "Engine.Net.HttpForm")
        .Ctor<>()
        .Method("AddField", [](ENet::HttpForm& f, const std::string& name, const std::string& value) { f.AddField(name, value); })
        .Method("AddBinaryData",
                [](ENet::HttpForm& f, const std::string& name, const std::string& bytes, std::optional<std::string> file,
                   std::optional<std::string> mime) { f.AddBinaryData(name, bytes, file.value_or(""), mime.value_or("")); });
    Class<ENet::DownloadHandler>(lua, "Engine.Net.DownloadHandler")
        .Property("data", [](const ENet::DownloadHandler& h) { return h.data(); })
        .Property("text", [](const ENet::DownloadHandler& h) { return h.text(); });
    using R = ENet::WebRequestResult;
    Enum<R>(lua, "Engine.Net.WebRequestResult")
        .Value("InProgress", R::InProgress)
        .Value("Success", R::Success)
        .Value("ConnectionError", R::ConnectionError)
        .Value("ProtocolError", R::ProtocolError)
        .Value("DataProcessingError", R::DataProcessingError);
    // downloadHandler gives a shared pointer, so a script may keep the body after it lets go of
    // the request.
    Class<ENet::WebRequest>(lua, "Engine.Net.WebRequest")
        .Property("url", [](const ENet::WebRequest& r) { return r.url(); })
        .Property("method", [](const ENet::WebRequest& r) { return r.method(); })
        .Property("result", &ENet::WebRequest::result)
        .Property("responseCode", &ENet::WebRequest::responseCode)
        .Property("error", [](const ENet::WebRequest& r) -> std::optional<std::string> {
            // C++ uses an empty string for no error; scripts get nullopt instead, because an empty
            // string counts as true in a Lua condition.
            if (r.error().empty()) return std::nullopt;
            return r.error();
        })
        .Property("downloadHandler", [](const ENet::WebRequest& r) { return r.downloadHandler(); })
        .Method("GetResponseHeader", [](const ENet::WebRequest& r, const std::string& name) -> std::optional<std::string> {
            // Returns the first header whose name matches regardless of case, so "content-type"
            // finds "Content-Type". The size check must come before std::equal, which reads as
            // many characters from name as k has.
            for (const auto& [k, v] : r.responseHeaders())
                if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                        // tolower accepts only unsigned char values and EOF, hence the casts: a
                        // negative char would be undefined behaviour.
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    }))
                    return v;
            return std::nullopt;
        })
        .Method("GetResponseHeaders", [](const ENet::WebRequest& r, lua_State* L) {
            LuaTable t = LuaState::From(L).NewTable();
            // Names keep their stored spelling. A Lua table has one value per key, so headers
            // repeated under the same spelling collapse into one entry.
            for (const auto& [k, v] : r.responseHeaders()) t.Set(k, v);
            return t;
        });
}

void PublishHttp(LuaState& lua) {
    // Construction goes through Start because LoadTextrue calls shared_from_this, which needs an
    // object already owned by a shared_ptr. The download has been started by the time the script
    // holds the handle.
    Class<HttpAsyncOperationHandler>(lua, "HttpAsyncOperationHandler")
        .Ctor([](const std::string& url, bool nonReadable) { return HttpAsyncOperationHandler::Start(url, nonReadable); })
        .Field("mFinished", &HttpAsyncOperationHandler::mFinished)
        .Field("result", &HttpAsyncOperationHandler::result)
        .Property("keepWaiting", &HttpAsyncOperationHandler::keepWaiting)
        .Method("LoadTextrue", [](HttpAsyncOperationHandler& h, const std::string& url, bool nonReadable) {
            h.LoadTextrue(url, nonReadable).Forget();
        });

    // Get has two forms: without arguments it returns the current component, with a URL it starts
    // a request. The callback forms need that component and throw without it; the awaitable and
    // waitable ones do not use it.
    Class<HttpRequest>(lua, "HttpRequest")
        .Base<Engine::MonoBehaviour>()
        .StaticProperty("Ins", [] { return HttpRequest::Ins(); })
        .Static("Get", [] { return HttpRequest::Ins(); })
        .Static("Get", [](const std::string& url, HttpRequest::PostHandler handler, std::optional<int> timeout) {
            HttpRequest::Get(url, std::move(handler), timeout.value_or(0));
        })
        .Static("Post", [](const std::string& url, HttpRequest::Form form, HttpRequest::PostHandler handler,
                           std::optional<int> timeout) { HttpRequest::Post(url, std::move(form), std::move(handler), timeout.value_or(0)); })
        .Static("PostWithHead", [](const std::string& url, const std::string& json, HttpRequest::PostHandler handler,
                                   std::optional<int> timeout) {
            HttpRequest::PostWithHead(url, json, std::move(handler), timeout.value_or(0));
        })
        .Static("GetTexture", &HttpRequest::GetTexture)
        .Static("GetAudioClip", &HttpRequest::GetAudioClip)
        .Static("GetAsync", [](const std::string& url, std::optional<int> timeout) { return HttpRequest::GetAsync(url, timeout.value_or(0)); })
        .Static("PostAsync", [](const std::string& url, HttpRequest::Form form, std::optional<int> timeout) {
            return HttpRequest::PostAsync(url, std::move(form), timeout.value_or(0));
        })
        .Static("GetTextureAsync", &HttpRequest::GetTextureAsync)
        .Static("IsIpv6", &HttpRequest::IsIpv6)
        .Method("GetFullUrl", &HttpRequest::GetFullUrl);

    Class<FileContentType>(lua, "FileContentType")
        .Static("GetMimeType", &FileContentType::GetMimeType)
        .StaticProperty("mappings", [&lua] {
            // Each read builds a new table, so a script's edits never reach the C++ map. Lookups
            // in the table are case-sensitive, unlike GetMimeType. The lambda holds a reference to
            // lua, which must therefore outlive the binding.
            LuaTable t = lua.NewTable();
            for (const auto& [k, v] : FileContentType::mappings()) t.Set(k, v);
            return t;
        });
}

void PublishUploads(LuaState& lua) {
    Class<UploadResult>(lua, "UploadResult")
        .Ctor<>()
        .Field("fileUrl", &UploadResult::fileUrl)
        .Field("result", &UploadResult::result);
    Class<UploadAsyncOperationHandler>(lua, "UploadAsyncOperationHandler")
        .Ctor([](const std::string& key, const std::string& path) { return UploadAsyncOperationHandler::Start(key, path); })
        .Field("mFinished", &UploadAsyncOperationHandler::mFinished)
        .Field("result", &UploadAsyncOperationHandler::result)
        .Property("keepWaiting", &UploadAsyncOperationHandler::keepWaiting);
    Class<UploadSystem>(lua, "UploadSystem")
        .StaticProperty("mInstance", [] { return UploadSystem::mInstance.get(); })
        .Static("Get", &UploadSystem::Get)
        .Static("UploadFileIEnumerator", &UploadSystem::UploadFileIEnumerator)
        .Static("UploadFileBytesIEnumerator", [](const std::string& key, const std::string& bytes) {
            // Copies the string by its length, so zero bytes inside the data survive: "a", a zero
            // and "b" arrive as three bytes.
            return UploadSystem::UploadFileBytesIEnumerator(key, UploadSystem::Bytes(bytes.begin(), bytes.end()));
        })
        .Method("InitSystem", &UploadSystem::InitSystem)
        .Method("UploadFileAsync", [](UploadSystem& s, const std::string& key, const std::string& path) {
            // The lambda selects the path overload of UploadFileAsync, whose name alone would be
            // ambiguous.
            return s.UploadFileAsync(key, path);
        })
        // Lua strings carry both paths and bytes, so the byte form has its own name.
        .Method("UploadFileBytesAsync", [](UploadSystem& s, const std::string& key, const std::string& bytes) {
            return s.UploadFileAsync(key, UploadSystem::Bytes(bytes.begin(), bytes.end()));
        })
        .Method("UploadFileSync", &UploadSystem::UploadFileSync)
        .Method("DeleteRemoteFile", &UploadSystem::DeleteRemoteFile);
    // The endpoint, bucket and URL fields are published for reading only; the upload functions
    // come from the UploadSystem base.
    Class<CloudUploadSystem>(lua, "CloudUploadSystem")
        .Base<UploadSystem>()
        .ReadOnlyField("mEndpoint", &CloudUploadSystem::mEndpoint)
        .ReadOnlyField("mBucketName", &CloudUploadSystem::mBucketName)
        .ReadOnlyField("mCDNUrl", &CloudUploadSystem::mCDNUrl)
        .ReadOnlyField("mUrl", &CloudUploadSystem::mUrl)
        .ReadOnlyField("mRegion", &CloudUploadSystem::mRegion);
}

}  // namespace

void PublishNet(LuaState& lua) {
    // The platform classes come first, as the HTTP functions published next pass textures, clips,
    // forms and responses to and from scripts.
    PublishPlatformObjects(lua);
    PublishHttp(lua);
    PublishUploads(lua);
}
