/*
 * Sends script HTTP requests and turns their responses into bodies, textures or audio clips.
 * Requests leave through Send, which uses one client per world, but they report back in two ways.
 * The callback forms run as a routine on the current component, which waits for the response and
 * then calls the handler; the awaitable forms complete a task straight from the response and need
 * no component. Decoding can still turn a successful response into a failed one, so the outcome is
 * read after it.
 */
#include "HUD/Common/Net/HttpRequest.h"

#include <netdb.h>
#include <sys/socket.h>

#include "HUD/Common/Net/HttpAsyncOperationHandler.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/net/HttpClient.h"

namespace ENet = Engine::Net;

namespace {

Engine::Ref<HttpRequest> sIns;

// One client per world for every script request; replaced when a new world starts.
ENet::HttpClient& ScriptClient() {
    static std::unique_ptr<ENet::HttpClient> client;
    static unsigned long long serial = 0;
    Engine::World* w = Engine::World::Current();
    if (!w) throw std::logic_error("HTTP requests need a running world");
    if (!client || serial != w->Serial()) {
        // Destroys the old client before the new one is built; assignment alone would create the
        // new one first.
        client.reset();
        client = std::make_unique<ENet::HttpClient>();
        serial = w->Serial();
    }
    return *client;
}

struct Pending : Engine::Waitable {
    HttpRequest::Result result;
    bool keepWaiting() const override { return result == nullptr; }
};

// The response callback only stores the result; done is called by the routine itself, so it is
// skipped if the routine has been stopped. pending is shared because the response may come after
// the routine is gone.
Engine::Routine RunRequest(ENet::HttpRequest request, std::function<void(HttpRequest::Result)> done) {
    auto pending = std::make_shared<Pending>();
    HttpRequest::Send(std::move(request), [pending](HttpRequest::Result r) { pending->result = std::move(r); });
    co_await pending;
    done(pending->result);
}

template <class Payload, class Handler>
void Report(const Handler& handler, std::shared_ptr<Payload> payload, const HttpRequest::Result& r) {
    if (!handler) return;
    if (r->result() == ENet::WebRequestResult::Success) handler(std::move(payload), std::nullopt);
    else handler(nullptr, r->error());
}

std::function<void(HttpRequest::Result)> ReportBody(HttpRequest::PostHandler handler) {
    return [handler = std::move(handler)](HttpRequest::Result r) { Report(handler, r->downloadHandler(), r); };
}

Engine::Package::AudioContainer ContainerOf(Engine::AudioType t) {
    switch (t) {
        case Engine::AudioType::WAV: return Engine::Package::AudioContainer::Wav;
        case Engine::AudioType::MPEG: return Engine::Package::AudioContainer::Mpeg;
        case Engine::AudioType::OGGVORBIS: return Engine::Package::AudioContainer::OggVorbis;
    }
    return Engine::Package::AudioContainer::Other;
}

// "a/b.png?v=2" is cut to "a/b.png" and then to "b.png". With no slash, npos + 1 wraps to 0 and
// the whole path is the name; a path ending in a slash gives an empty name.
std::string FileName(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

// A component that wakes later takes over new requests, while routines already started stay with
// the one that started them.
void HttpRequest::Awake() { sIns = this; }

HttpRequest* HttpRequest::Ins() { return sIns.get(); }

HttpRequest& HttpRequest::RequireIns() {
    HttpRequest* ins = Ins();
    if (!ins) throw std::logic_error("HttpRequest.Ins is not set: add an HttpRequest component first");
    return *ins;
}

// Turns a coroutine that could not start into an exception, since the handler would otherwise just
// never be called.
void HttpRequest::StartRequest(ENet::HttpRequest request, std::function<void(Result)> done) {
    if (!StartCoroutine(RunRequest(std::move(request), std::move(done))))
        throw std::logic_error("HttpRequest.Ins is inactive: requests cannot start");
}

ENet::HttpRequest HttpRequest::MakeGet(const std::string& url, int timeout) {
    ENet::HttpRequest r;
    r.url = url;
    // Negative timeouts count as none: -5 becomes 0, 30 stays 30.
    r.timeoutSeconds = timeout > 0 ? timeout : 0;
    return r;
}

ENet::HttpRequest HttpRequest::MakeFormPost(const std::string& url, const Form& form, int timeout) {
    ENet::HttpRequest r = MakeGet(url, timeout);
    r.method = "POST";
    // A null form is sent as an empty one. Body and content type come from the same Encode call so
    // that the header describes the body.
    auto encoded = form ? form->Encode() : ENet::HttpForm().Encode();
    r.body = std::move(encoded.body);
    r.headers.emplace_back("Content-Type", encoded.contentType);
    return r;
}

void HttpRequest::Send(ENet::HttpRequest request, std::function<void(Result)> done) {
    // Copied before the move below, because the WebRequest built from the response also needs the
    // original request.
    auto req = std::make_shared<ENet::HttpRequest>(request);
    ScriptClient().Send(std::move(request), [req, done = std::move(done)](ENet::HttpResponse response) {
        done(std::make_shared<ENet::WebRequest>(*req, std::move(response)));
    });
}

// The task yields the finished request whether it succeeded or not; callers check result()
// themselves, unlike with GetAsync.
Engine::Task<HttpRequest::Result> HttpRequest::SendAsync(ENet::HttpRequest request) {
    Engine::TaskCompletionSource<Result> tcs;
    Send(std::move(request), [tcs](Result r) mutable { tcs.TrySetResult(std::move(r)); });
    return tcs.task();
}

void HttpRequest::Get(const std::string& url, PostHandler handler, int timeout) {
    RequireIns().StartRequest(MakeGet(url, timeout), ReportBody(std::move(handler)));
}

void HttpRequest::Post(const std::string& url, Form postData, PostHandler handler, int timeout) {
    RequireIns().StartRequest(MakeFormPost(url, postData, timeout), ReportBody(std::move(handler)));
}

// postData is sent unchanged, with a JSON content type as the one header added here.
void HttpRequest::PostWithHead(const std::string& url, const std::string& postData, PostHandler handler, int timeout) {
    ENet::HttpRequest r = MakeGet(url, timeout);
    r.method = "POST";
    r.body = postData;
    r.headers.emplace_back("Content-Type", "application/json");
    RequireIns().StartRequest(std::move(r), ReportBody(std::move(handler)));
}

std::shared_ptr<Engine::Texture2D> HttpRequest::DecodeTexture(const Result& r, bool nonReadable) {
    if (r->result() != ENet::WebRequestResult::Success) return nullptr;
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    std::string error;
    if (!Engine::Package::DecodeImageRgba(r->downloadHandler()->data(), w, h, pixels, error)) {
        // Marks the request itself, so that Report finds a failure and passes this text instead of
        // a null texture without an error.
        r->FailDecoding("cannot decode texture: " + error);
        return nullptr;
    }
    // The image still had to be decoded to learn its width and height; only the pixels are given
    // up.
    if (nonReadable) pixels = {};
    return std::make_shared<Engine::Texture2D>(FileName(r->url()), w, h, std::move(pixels));
}

std::shared_ptr<Engine::AudioClip> HttpRequest::DecodeAudioClip(const Result& r, Engine::AudioType type) {
    if (r->result() != ENet::WebRequestResult::Success) return nullptr;
    Engine::Package::DecodedAudio audio;
    std::string error;
    if (!Engine::Package::DecodeAudio(r->downloadHandler()->data(), audio, error)) {
        r->FailDecoding("cannot decode audio clip: " + error);
        return nullptr;
    }
    // Valid audio in another format also fails: MPEG data requested as WAV is refused.
    if (audio.container != ContainerOf(type)) {
        r->FailDecoding("cannot decode audio clip: the data is not of the requested audio type");
        return nullptr;
    }
    if (audio.truncated || audio.samples.empty()) {
        r->FailDecoding("cannot decode audio clip: the audio data is truncated");
        return nullptr;
    }
    return std::make_shared<Engine::AudioClip>(FileName(r->url()), audio.channels, audio.frequency, std::move(audio.samples));
}

void HttpRequest::GetTexture(const std::string& url, bool nonReadable, TextureHandler handler) {
    RequireIns().StartRequest(MakeGet(url, 0), [nonReadable, handler = std::move(handler)](Result r) {
        auto tex = DecodeTexture(r, nonReadable);
        Report(handler, std::move(tex), r);
    });
}

void HttpRequest::GetAudioClip(const std::string& url, Engine::AudioType audioType, AudioClipHandler handler) {
    RequireIns().StartRequest(MakeGet(url, 0), [audioType, handler = std::move(handler)](Result r) {
        auto clip = DecodeAudioClip(r, audioType);
        Report(handler, std::move(clip), r);
    });
}

namespace {
// Completed from the request's callback, so nothing stays suspended when a request never ends (its world went).
Engine::Task<HttpRequest::Result> Awaited(ENet::HttpRequest request) {
    Engine::TaskCompletionSource<HttpRequest::Result> tcs;
    HttpRequest::Send(std::move(request), [tcs](HttpRequest::Result r) mutable {
        // A failure becomes an HttpRequestError that carries r, so whoever catches it can still
        // read the response.
        if (r->result() == ENet::WebRequestResult::Success) tcs.TrySetResult(std::move(r));
        else tcs.TrySetException(std::make_exception_ptr(HttpRequestError(r)));
    });
    return tcs.task();
}
}  // namespace

// Needs a running world but no HttpRequest component; without a world it throws at the call
// instead of returning a faulted task.
Engine::Task<HttpRequest::Result> HttpRequest::GetAsync(const std::string& url, int timeout) {
    return Awaited(MakeGet(url, timeout));
}

Engine::Task<HttpRequest::Result> HttpRequest::PostAsync(const std::string& url, Form postData, int timeout) {
    return Awaited(MakeFormPost(url, postData, timeout));
}

std::shared_ptr<HttpAsyncOperationHandler> HttpRequest::GetTextureAsync(const std::optional<std::string>& url, bool nonReadable) {
    if (!url || url->empty()) return nullptr;
    return HttpAsyncOperationHandler::Start(*url, nonReadable);
}

bool HttpRequest::IsIpv6(const std::string& hostName) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Resolves synchronously, so the caller waits for the lookup; an empty name skips it and is
    // reported as unknown.
    const int rc = hostName.empty() ? EAI_NONAME : ::getaddrinfo(hostName.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        Engine::Debug::LogError(std::string("IsIpv6: ") + gai_strerror(rc) + " (" + hostName + ")");
        return false;
    }
    bool v6 = false;
    // One IPv6 address in the list is enough, even beside IPv4 ones.
    for (addrinfo* a = list; a; a = a->ai_next) v6 = v6 || a->ai_family == AF_INET6;
    ::freeaddrinfo(list);
    return v6;
}

std::string HttpRequest::GetFullUrl(const std::string&) const { return ""; }
