#pragma once
// HTTP for scripts: callback requests run as routines of the latest HttpRequest component to wake (`Ins`),
// awaitable requests, texture and audio-clip downloads, and a waitable texture download.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/Task.h"
#include "platform/core/Component.h"
#include "platform/net/HttpForm.h"
#include "platform/net/WebRequest.h"
#include "platform/package/MediaDecoders.h"
#include "platform/package/PackageAssets.h"

class HttpAsyncOperationHandler;

// The failure of an awaitable request; carries the finished request.
class HttpRequestError : public std::runtime_error {
public:
    explicit HttpRequestError(std::shared_ptr<Engine::Net::WebRequest> request)
        : std::runtime_error(request->error()), mRequest(std::move(request)) {}
    const std::shared_ptr<Engine::Net::WebRequest>& request() const { return mRequest; }

private:
    std::shared_ptr<Engine::Net::WebRequest> mRequest;
};

class HttpRequest : public Engine::MonoBehaviour {
public:
    using Form = std::shared_ptr<Engine::Net::HttpForm>;
    using Result = std::shared_ptr<Engine::Net::WebRequest>;
    // Exactly one argument is set: the payload on success, the error text on failure.
    using PostHandler = std::function<void(std::shared_ptr<Engine::Net::DownloadHandler>, std::optional<std::string>)>;
    using TextureHandler = std::function<void(std::shared_ptr<Engine::Texture2D>, std::optional<std::string>)>;
    using AudioClipHandler = std::function<void(std::shared_ptr<Engine::AudioClip>, std::optional<std::string>)>;

    void Awake() override;

    // The latest instance to wake (null before any).
    static HttpRequest* Ins();
    static HttpRequest* Get() { return Ins(); }

    // Callback forms (routines of Ins; none is called once Ins is destroyed). timeout: whole seconds, 0 = none.
    static void Get(const std::string& url, PostHandler handler, int timeout);
    static void Post(const std::string& url, Form postData, PostHandler handler, int timeout);
    static void PostWithHead(const std::string& url, const std::string& postData, PostHandler handler, int timeout);
    static void GetTexture(const std::string& url, bool nonReadable, TextureHandler handler);
    static void GetAudioClip(const std::string& url, Engine::AudioType audioType, AudioClipHandler handler);

    // Awaitable forms: the finished request, or a fault with HttpRequestError.
    static Engine::Task<Result> GetAsync(const std::string& url, int timeout);
    static Engine::Task<Result> PostAsync(const std::string& url, Form postData, int timeout);

    // Null for a null or empty URL.
    static std::shared_ptr<HttpAsyncOperationHandler> GetTextureAsync(const std::optional<std::string>& url, bool nonReadable);
    static bool IsIpv6(const std::string& hostName);
    std::string GetFullUrl(const std::string& url) const;

    // Request builders and decoders shared with the waitable download.
    static Engine::Net::HttpRequest MakeGet(const std::string& url, int timeout);
    static Engine::Net::HttpRequest MakeFormPost(const std::string& url, const Form& form, int timeout);
    // Sends through the scripts' HTTP client; done runs on the main thread.
    static void Send(Engine::Net::HttpRequest request, std::function<void(Result)> done);
    static Engine::Task<Result> SendAsync(Engine::Net::HttpRequest request);
    // The texture of a successful request, or null after marking the request failed.
    static std::shared_ptr<Engine::Texture2D> DecodeTexture(const Result& request, bool nonReadable);
    static std::shared_ptr<Engine::AudioClip> DecodeAudioClip(const Result& request, Engine::AudioType type);

private:
    static HttpRequest& RequireIns();
    void StartRequest(Engine::Net::HttpRequest request, std::function<void(Result)> done);
};
