/*
 * Runs HTTP transfers on one worker thread that drives a libcurl multi handle, and hands the
 * results back through a poster. Send and the cancel calls only queue work under a mutex and wake
 * the worker, which starts, advances and finishes transfers in its loop. libcurl calls back into
 * the Transfer on that thread to check redirects, collect headers, write the body to memory or a
 * file and watch for stalls. Completion and progress closures share a liveness flag with the
 * client, so one that runs after the client is gone does nothing.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "platform/core/World.h"

namespace Engine::Net {
namespace {

// Guards gCaFile, which any thread may set while workers read it for each transfer they start. A
// new value affects transfers started later, not those already running.
std::mutex gCaMutex;
std::string gCaFile;

// Several clients may be constructed on different threads, so call_once makes the libcurl global
// setup run a single time, before the first multi handle exists.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The size test comes first because std::equal walks b for as long as a lasts. The casts to
// unsigned char matter: tolower is undefined for negative char values.
bool IEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// Cap on the body kept in memory when a request with an output file gets a status outside 200 to
// 299. Such a body never goes to the file.
constexpr size_t kErrorBodyLimit = 64 * 1024;

// Trusts the extra CA file on top of the default store (OpenSSL back end).
CURLcode AddCaFile(CURL*, void* sslctx, void* user) {
    const auto* path = static_cast<const std::string*>(user);
    // The store still belongs to the SSL context, so it is not freed here. Any result other than
    // CURLE_OK makes libcurl fail the connection.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    if (!store || X509_STORE_load_locations(store, path->c_str(), nullptr) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

}  // namespace

bool IsHttpsOrLoopback(const std::string& url) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string u = lower(url.substr(0, std::min<size_t>(url.size(), 300)));
    if (u.rfind("https://", 0) == 0) return true;
    if (u.rfind("http://", 0) != 0) return false;
    // Without a '/', '?' or '#', find_first_of gives npos; npos - 7 is still a huge count, which
    // substr clamps to the end of the string.
    std::string host = u.substr(7, u.find_first_of("/?#", 7) - 7);
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    // A bracketed IPv6 host contains colons itself, so it is handled before the port is cut at the
    // first ':'. Only the end of the text or a port may follow the bracket.
    if (host.rfind("[::1]", 0) == 0) return host.size() == 5 || host[5] == ':';
    host = host.substr(0, host.find(':'));
    if (host == "localhost") return true;
    // 127.x.y.z written out as four decimal parts.
    int parts = 0;
    size_t i = 0;
    while (i <= host.size()) {
        size_t end = host.find('.', i);
        if (end == std::string::npos) end = host.size();
        std::string part = host.substr(i, end - i);
        // The tests run left to right: stoi is reached only with one to three digits, so it can
        // neither throw nor overflow. An empty part, as in "127..0.1" or after a trailing dot, is
        // refused.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        if (parts == 0 && part != "127") return false;
        ++parts;
        i = end + 1;
    }
    // Short forms such as "127.1" end with two parts and are refused, as are names with five or
    // more.
    return parts == 4;
}

// Returns an empty string for an accepted address and the reason otherwise, the same convention
// that hopRule results follow in this client.
std::string RequireHttpsOrLoopback(const std::string& url) {
    if (IsHttpsOrLoopback(url)) return {};
    return "refused: content addresses must be https (or loopback): " + url.substr(0, 300);
}

// Names compare without regard to case, and the first match in order of arrival wins. A missing
// header and one with an empty value both give an empty string.
std::string HttpResponse::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (IEquals(k, name)) return v;
    return {};
}

std::string HttpResponse::Describe() const {
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

// State of one request, shared by the queues and the posted closures. libcurl holds raw pointers
// to this object and to its errorBuffer and caFile, so it must stay alive and in place until its
// easy handle has left the multi handle.
struct HttpClient::Transfer {
    std::uint64_t id = 0;
    HttpRequest request;
    HttpResponse response;
    CompleteFn onComplete;
    ProgressFn onProgress;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::FILE* file = nullptr;
    bool fileChecked = false;
    std::string failure;  // set by callbacks that abort the transfer
    std::string caFile;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Progress handed to the main thread: the worker stores, the main thread reads.
    std::atomic<std::uint64_t> now{0}, total{0};
    std::atomic<bool> progressQueued{false};
    std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
    // -1 means no progress call has come yet, so the first one sets the baseline instead of
    // counting as a stall.
    curl_off_t lastNow = -1;
    long hopStatus = 0;      // status of the response whose headers are arriving
    int hops = 0;            // responses seen so far
    bool completed = false;  // main thread

    ~Transfer() {
        if (file) std::fclose(file);
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }

    bool IsSuccessStatus() const { return response.status >= 200 && response.status < 300; }

    // Called by libcurl once per header line, for each response of a redirect chain. Returning
    // anything but size * n aborts the transfer, so the refusals return 0 after CheckHop has
    // stored the reason in failure.
    static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string line(data, size * n);
        if (line.rfind("HTTP/", 0) == 0) {
            t->response.headers.clear();  // a new response (redirect or 100-continue)
            t->response.statusLine = Trim(line);
            const auto sp = line.find(' ');
            // For "HTTP/1.1 302 Found" the first space is at index 8, and strtol reads 302 and
            // stops at the next space.
            t->hopStatus = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
            // The address this response came from had to pass the rule before it was asked.
            if (t->hops++ > 0 && !t->CheckHop(t->CurrentUrl())) return 0;
            return size * n;
        }
        auto colon = line.find(':');
        // Splitting at the first colon keeps later ones in the value, as in an absolute Location.
        // The blank line that ends the headers has no colon and is skipped.
        if (colon != std::string::npos) {
            std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
            // Refusing here stops the transfer before libcurl asks the new address. When redirects
            // are not followed, the Location is just stored for the caller.
            if (t->hopStatus >= 300 && t->hopStatus < 400 && t->request.followRedirects && IEquals(name, "Location") &&
                !t->CheckHop(t->ResolveLocation(value)))
                return 0;
            t->response.headers.emplace_back(std::move(name), std::move(value));
        }
        return size * n;
    }

    std::string CurrentUrl() const {
        char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        return url ? url : "";
    }

    // The absolute address a Location value leads to from the current one; "" when it does not resolve.
    std::string ResolveLocation(const std::string& location) const {
        CURLU* u = curl_url();
        std::string out;
        char* text = nullptr;
        const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;
        if (curl_url_set(u, CURLUPART_URL, CurrentUrl().c_str(), flags) == CURLUE_OK &&
            curl_url_set(u, CURLUPART_URL, location.c_str(), flags) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text)
            out = text;
        curl_free(text);
        curl_url_cleanup(u);
        return out;
    }

    // Applies the request's hop rule; a refusal becomes the transfer's failure.
    bool CheckHop(const std::string& url) {
        if (!request.hopRule) return true;
        // An empty url means the Location could not be resolved, which is a refusal in itself; the
        // rule is not asked.
        std::string why = url.empty() ? "refused: redirect address is not valid" : request.hopRule(url);
        if (why.empty()) return true;
        failure = std::move(why);
        return false;
    }

    static size_t OnWrite(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        t->response.status = code;
        // The file is opened on the first body bytes of a 2xx answer, so an error page never
        // truncates a partial download already on disk.
        const bool toFile = !t->request.outputFile.empty() && t->IsSuccessStatus();
        if (toFile) {
            if (!t->fileChecked) {
                t->fileChecked = true;
                // Only a 206 shows that the server honoured the Range header. If it answers 200
                // with the whole content, the file is opened with "wb" and written from the start,
                // because appending would duplicate the first part.
                t->response.resumed = t->request.resumeFrom > 0 && code == 206;
                if (t->response.resumed) {
                    // "r+b" keeps the existing bytes and needs the file to exist; the seek then
                    // places new data right after the part already held.
                    t->file = std::fopen(t->request.outputFile.c_str(), "r+b");
                    if (t->file && std::fseek(t->file, static_cast<long>(t->request.resumeFrom), SEEK_SET) != 0) {
                        std::fclose(t->file);
                        t->file = nullptr;
                    }
                } else {
                    t->file = std::fopen(t->request.outputFile.c_str(), "wb");
                }
                if (!t->file) {
                    t->failure = "cannot write " + t->request.outputFile.string();
                    return 0;
                }
                // Unbuffered: what arrived is on disk even if the process dies (resume picks it up).
                std::setvbuf(t->file, nullptr, _IONBF, 0);
            }
            const std::uint64_t start = t->response.resumed ? t->request.resumeFrom : 0;
            // The limit covers the whole file, not just this transfer, and is tested before
            // writing. With resumeFrom 600, 300 bytes received and a chunk of 200, the sum is
            // 1100, so a limit of 1000 refuses the chunk. Zero means no limit.
            if (t->request.maxFileBytes && start + t->response.bytesReceived + len > t->request.maxFileBytes) {
                t->failure = "size over " + std::to_string(t->request.maxFileBytes) + " bytes";
                return 0;
            }
            if (std::fwrite(data, 1, len, t->file) != len) {
                t->failure = "write failed: " + t->request.outputFile.string();
                return 0;
            }
        } else {
            // Without an output file the caller's maxBodyBytes applies, whatever the status, and
            // going over it fails the transfer. Zero turns that limit off.
            const std::uint64_t limit = !t->request.outputFile.empty() ? kErrorBodyLimit : t->request.maxBodyBytes;
            if (limit && t->response.body.size() + len > limit) {
                if (!t->request.outputFile.empty()) return len;  // error page: keep the start only
                t->failure = "response larger than " + std::to_string(limit) + " bytes";
                return 0;
            }
            t->response.body.append(data, len);
        }
        t->response.bytesReceived += len;
        return len;
    }

    static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(user);
        t->now.store(static_cast<std::uint64_t>(dlnow));
        t->total.store(static_cast<std::uint64_t>(dltotal));
        // Low-speed time-out: fewer than lowSpeedBytes within lowSpeedSeconds ends the transfer.
        const auto now = std::chrono::steady_clock::now();
        // The baseline moves only once lowSpeedBytes have been gained since it was last set. With
        // lowSpeedBytes at 1000, totals of 400 and 800 leave the clock running and 1200 restarts
        // it, so a thin trickle does not keep a transfer alive.
        if (t->lastNow < 0 || dlnow - t->lastNow >= t->request.lowSpeedBytes) {
            t->lastNow = dlnow;
            t->lastData = now;
        } else if (t->request.lowSpeedSeconds > 0 &&
                   now - t->lastData > std::chrono::duration<double>(t->request.lowSpeedSeconds)) {
            t->failure = "timed out: no data for " + std::to_string(t->request.lowSpeedSeconds) + " s";
            return 1;
        }
        return 0;
    }
};

void HttpClient::SetCaFile(std::string path) {
    std::lock_guard lock(gCaMutex);
    gCaFile = std::move(path);
}

std::string HttpClient::CaFile() {
    std::lock_guard lock(gCaMutex);
    return gCaFile;
}

HttpClient::HttpClient(Poster poster) : mPoster(std::move(poster)), mAlive(std::make_shared<std::atomic<bool>>(true)) {
    GlobalInit();
    if (!mPoster) {
        // Results wait in the client's own inbox, drained by a frame hook: nothing reaches a world that is gone.
        World* w = World::Current();
        // Without a poster there has to be a world whose frames drain the inbox, otherwise no
        // callback would ever be delivered.
        if (!w) throw std::logic_error("HttpClient needs a world or a poster");
        mWorld = w;
        mWorldSerial = w->Serial();
        mPoster = [this](std::function<void()> fn) {
            std::lock_guard lock(mInboxMutex);
            mInbox.push_back(std::move(fn));
        };
        mHook = w->AddHook(FramePhase::Update, [this] {
            std::vector<std::function<void()>> items;
            {
                std::lock_guard lock(mInboxMutex);
                // The batch is taken under the lock and run outside it, so a callback may start
                // new requests and the worker can go on posting. Whatever arrives meanwhile waits
                // for the next Update.
                items.swap(mInbox);
            }
            for (auto& fn : items) CallLogged(fn);
        });
    }
    mMulti = curl_multi_init();
    mWorker = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
    // The order matters: first silence closures already posted, then stop and join the worker, and
    // only then touch mActive and the multi handle, which the worker uses without a lock.
    // Transfers still pending or active are dropped without their completion being called.
    mAlive->store(false);
    mStop.store(true);
    curl_multi_wakeup(static_cast<CURLM*>(mMulti));
    mWorker.join();
    // The pointer alone is not enough, since a later world could occupy the same address; the
    // serial tells them apart.
    if (mWorld && World::Current() == mWorld && mWorld->Serial() == mWorldSerial) mWorld->RemoveHook(mHook);
    // Each easy handle leaves the multi handle before clearing the map may destroy its Transfer,
    // whose destructor cleans up the easy handle.
    for (auto& [id, t] : mActive) curl_multi_remove_handle(static_cast<CURLM*>(mMulti), t->easy);
    mActive.clear();
    curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

std::uint64_t HttpClient::Send(HttpRequest request, CompleteFn onComplete, ProgressFn onProgress) {
    auto t = std::make_shared<Transfer>();
    t->request = std::move(request);
    t->onComplete = std::move(onComplete);
    t->onProgress = std::move(onProgress);
    {
        std::lock_guard lock(mMutex);
        // Ids start at 1, which leaves 0 free as the "every active transfer" mark in mCancels.
        t->id = mNextId++;
        mPending.push_back(t);
    }
    ++mCount;
    curl_multi_wakeup(static_cast<CURLM*>(mMulti));
    return t->id;
}

void HttpClient::Cancel(std::uint64_t id) {
    {
        std::lock_guard lock(mMutex);
        mCancels.push_back(id);
    }
    curl_multi_wakeup(static_cast<CURLM*>(mMulti));
}

void HttpClient::CancelAll() {
    {
        std::lock_guard lock(mMutex);
        // Pending transfers are named one by one because the 0 entry matches only what is in
        // mActive.
        for (auto& t : mPending) mCancels.push_back(t->id);
        mCancels.push_back(0);  // 0: every active transfer
    }
    curl_multi_wakeup(static_cast<CURLM*>(mMulti));
}

size_t HttpClient::ActiveCount() const { return mCount.load(); }

HttpResponse HttpClient::SendBlocking(HttpRequest request) {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::function<void()>> inbox;
    HttpResponse result;
    bool done = false;
    {
        // A private client whose completions queue here, so the caller (the main thread too) runs them itself.
        HttpClient client([&](std::function<void()> fn) {
            std::lock_guard lock(mutex);
            inbox.push_back(std::move(fn));
            cv.notify_one();
        });
        client.Send(std::move(request), [&](HttpResponse r) {
            // Runs from the loop below on the calling thread, so result and done need no lock.
            result = std::move(r);
            done = true;
        });
        while (!done) {
            std::vector<std::function<void()>> items;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return !inbox.empty(); });
                items.swap(inbox);
            }
            for (auto& fn : items) fn();
        }
    }
    return result;
}

// Worker thread only. Both queues are swapped under one lock, so a cancel that follows its Send is
// seen in the same batch or a later one, never before the transfer itself.
void HttpClient::StartPending() {
    std::vector<std::shared_ptr<Transfer>> pending;
    std::vector<std::uint64_t> cancels;
    {
        std::lock_guard lock(mMutex);
        pending.swap(mPending);
        cancels.swap(mCancels);
    }
    auto* multi = static_cast<CURLM*>(mMulti);
    auto cancelled = [&](std::uint64_t id) { return std::find(cancels.begin(), cancels.end(), id) != cancels.end(); };
    for (auto& t : pending) {
        if (cancelled(t->id)) {
            t->response.error = "cancelled";
            Finish(t, CURLE_ABORTED_BY_CALLBACK);
            continue;
        }
        const HttpRequest& r = t->request;
        // The first address is checked here and redirects are checked in OnHeader. In both places
        // the rule runs on the worker thread, so it must not rely on the main thread's state.
        if (r.hopRule) {
            if (std::string why = r.hopRule(r.url); !why.empty()) {
                t->response.error = std::move(why);
                Finish(t, CURLE_ABORTED_BY_CALLBACK);
                continue;
            }
        }
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        // These two limits hold even when the request has no hopRule.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, r.maxRedirects);
        if (r.pathAsIs) curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        t->caFile = CaFile();
        if (!t->caFile.empty()) {
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &AddCaFile);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &t->caFile);
        }
        // Keeps libcurl from using signals for its time-outs, which does not suit a process with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        if (r.timeoutSeconds > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000));
        if (r.connectTimeoutSeconds > 0)
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeoutSeconds * 1000));
        const std::string& m = r.method;
        if (m == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (const std::string& body = r.sharedBody ? *r.sharedBody : r.body; m != "GET" || !body.empty()) {
            if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
            // Large bodies go out in bigger writes.
            if (body.size() > (1u << 20)) curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 2L << 20);
        }
        for (const auto& [k, v] : r.headers) t->headerList = curl_slist_append(t->headerList, (k + ": " + v).c_str());
        // resumeFrom 1000 sends "Range: bytes=1000-", everything from offset 1000 on. Whether the
        // server complied is decided in OnWrite.
        if (!r.outputFile.empty() && r.resumeFrom > 0)
            t->headerList = curl_slist_append(t->headerList, ("Range: bytes=" + std::to_string(r.resumeFrom) + "-").c_str());
        if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
        curl_multi_add_handle(multi, e);
        mActive[t->id] = t;
    }
    for (std::uint64_t id : cancels) {
        // Ids are collected first because the loop below erases from mActive, which would
        // invalidate an iterator walking it. An id that has already finished, or was cancelled
        // while pending, matches nothing here.
        std::vector<std::uint64_t> ids;
        if (id == 0) for (auto& [k, v] : mActive) ids.push_back(k);
        else if (mActive.count(id)) ids.push_back(id);
        for (auto k : ids) {
            // A copy of the shared pointer, so the Transfer outlives its removal from the map and
            // can still be finished.
            auto t = mActive[k];
            curl_multi_remove_handle(multi, t->easy);
            mActive.erase(k);
            t->response.error = "cancelled";
            Finish(t, CURLE_ABORTED_BY_CALLBACK);
        }
    }
}

void HttpClient::Finish(const std::shared_ptr<Transfer>& t, int code) {
    Transfer* raw = t.get();
    if (code == CURLE_OK && !raw->request.outputFile.empty() && !raw->fileChecked && raw->IsSuccessStatus()) {
        // An empty body still produces its (empty) file.
        raw->response.resumed = raw->request.resumeFrom > 0 && raw->response.status == 206;
        if (!raw->response.resumed) raw->file = std::fopen(raw->request.outputFile.c_str(), "wb");
    }
    // Closed before the completion is posted, so the callback can open, move or delete the file.
    if (raw->file) {
        std::fclose(raw->file);
        raw->file = nullptr;
    }
    HttpResponse& resp = raw->response;
    resp.curlCode = code;
    // There is no easy handle when the request was cancelled or refused before it started; status
    // and effectiveUrl are then left as they are.
    if (raw->easy) {
        long status = 0;
        curl_easy_getinfo(raw->easy, CURLINFO_RESPONSE_CODE, &status);
        resp.status = status;
        char* eff = nullptr;
        curl_easy_getinfo(raw->easy, CURLINFO_EFFECTIVE_URL, &eff);
        if (eff) resp.effectiveUrl = eff;
    }
    // The most specific reason wins: an error already set, such as "cancelled", then the reason
    // from a callback, then libcurl's own text. Without this order a refused redirect would show
    // up as a plain write error.
    if (resp.error.empty() && code != CURLE_OK) {
        if (!raw->failure.empty()) resp.error = raw->failure;
        else if (code == CURLE_OPERATION_TIMEDOUT) resp.error = std::string("timed out: ") + raw->errorBuffer;
        else resp.error = raw->errorBuffer[0] ? raw->errorBuffer : curl_easy_strerror(static_cast<CURLcode>(code));
    }
    // std::function needs a copyable closure, so the response and the callback sit behind a shared
    // pointer and the response is moved out once, on delivery.
    auto holder = std::make_shared<std::pair<HttpResponse, CompleteFn>>(std::move(resp), std::move(raw->onComplete));
    auto alive = mAlive;
    auto transfer = t;
    // The count drops before the completion is delivered, so ActiveCount can be 0 while a callback
    // is still waiting in the poster.
    --mCount;
    mPoster([alive, holder, transfer] {
        if (!alive->load()) return;
        transfer->completed = true;
        if (holder->second) holder->second(std::move(holder->first));
    });
}

void HttpClient::DeliverProgress(const std::shared_ptr<Transfer>& t) {
    // At most one progress closure is queued per transfer. If 100 bytes are reported and 250
    // arrive before delivery, the callback runs once, with 250.
    if (!t->onProgress || t->progressQueued.exchange(true)) return;
    auto alive = mAlive;
    mPoster([alive, t] {
        if (!alive->load()) return;
        // Cleared before the values are read, so a change stored after the read can queue another
        // delivery instead of being lost.
        t->progressQueued.store(false);
        if (t->completed || !t->onProgress) return;
        t->onProgress(HttpProgress{t->now.load(), t->total.load()});
    });
}

void HttpClient::Run() {
    auto* multi = static_cast<CURLM*>(mMulti);
    // Last byte count reported per transfer. A new entry starts at 0, so progress begins with the
    // first received bytes.
    std::unordered_map<std::uint64_t, std::uint64_t> lastNow;
    while (!mStop.load()) {
        StartPending();
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
            // Read before the handle is removed, because removal invalidates msg.
            const int code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            auto it = mActive.find(raw->id);
            if (it == mActive.end()) continue;
            // Keeps the Transfer alive past the erase, since raw->id is still read after it.
            auto keep = it->second;
            Finish(keep, code);
            mActive.erase(it);
            lastNow.erase(raw->id);
        }
        // Finished transfers have already left mActive, so bytes that arrive in the final round
        // are announced by the completion alone.
        for (auto& [id, t] : mActive) {
            auto n = t->now.load();
            if (lastNow[id] != n) {
                lastNow[id] = n;
                DeliverProgress(t);
            }
        }
        // Sleeps until there is socket activity, a wakeup from Send, a cancel or the destructor,
        // or 50 ms at most.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
}

}  // namespace Engine::Net
