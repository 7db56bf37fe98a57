/*
 * Stands in for the Java shell: it is installed as the Java runtime, accepts one static method
 * taking a single string, and answers known requests from its configuration. A call passes through
 * CallStatic to Receive, which logs and parses the JSON text. Replies do not come back as return
 * values but are posted through MessageRouter to the configured bridge object. Install also copies
 * the configured permission answers into Permission.
 */
#include "platform/shell/StubShell.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"
#include "platform/shell/MessageRouter.h"

namespace Engine::Shell {
namespace {

bool ParseAnswer(const std::string& s, Android::PermissionAnswer& out) {
    if (s == "granted") out = Android::PermissionAnswer::Granted;
    else if (s == "denied") out = Android::PermissionAnswer::Denied;
    else if (s == "deniedForGood") out = Android::PermissionAnswer::DeniedForGood;
    else return false;
    return true;
}

// Strings are taken as they are and other values become JSON text, so "1" and 1 both give 1, and
// an object keeps its structure as text.
std::string Text(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

StubShellConfig StubShellConfig::Parse(const std::string& text) {
    StubShellConfig c;
    try {
        auto j = nlohmann::json::parse(text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        // Filled separately and moved into c at the very end, so an error in a late key, such as
        // one bad permission, returns plain defaults and not a half-read configuration.
        StubShellConfig n;
        if (j.contains("bridgeObject")) n.bridgeObject = j.at("bridgeObject").get<std::string>();
        if (j.contains("netState")) n.netState = Text(j.at("netState"));
        if (j.contains("installPermission")) n.installPermission = Text(j.at("installPermission"));
        if (j.contains("hmUpdate")) n.hmUpdate = Text(j.at("hmUpdate"));
        if (j.contains("defaultPermission") && !ParseAnswer(j.at("defaultPermission").get<std::string>(), n.defaultPermission))
            throw std::runtime_error("bad defaultPermission");
        if (j.contains("permissions")) {
            for (auto& [name, v] : j.at("permissions").items()) {
                Android::PermissionAnswer a;
                if (!ParseAnswer(v.get<std::string>(), a)) throw std::runtime_error("bad answer for " + name);
                n.permissions[name] = a;
            }
        }
        c = std::move(n);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("StubShell: bad config ignored (") + e.what() + ")");
    }
    return c;
}

StubShellConfig StubShellConfig::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::LogError("StubShell: config file not found: " + path);
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str());
}

StubShell::StubShell(StubShellConfig config) : mConfig(std::move(config)) {}

std::shared_ptr<StubShell> StubShell::Install(StubShellConfig config) {
    // The config is copied here, not moved, because its permission settings are still read below.
    auto shell = std::make_shared<StubShell>(config);
    Android::JavaRuntime::Set(shell);
    Android::Permission::SetDefaultAnswer(config.defaultPermission);
    // Answers set earlier for names outside this config stay in force.
    for (const auto& [name, answer] : config.permissions) Android::Permission::SetAnswer(name, answer);
    return shell;
}

std::vector<std::string> StubShell::Requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
}

int StubShell::OpenClass(const std::string& className) {
    if (className != kJavaClass) throw Android::JavaException("java.lang.ClassNotFoundException: " + className);
    // There is a single class and no state per handle, so each open returns the same number and
    // ReleaseClass has nothing to free.
    return 1;
}

Android::JavaValue StubShell::CallStatic(int, const std::string& method, const std::vector<Android::JavaValue>& args,
                                         Android::JavaType) {
    // A wrong name, argument count or argument type gets the same error, much as Java finds a
    // method by its full signature.
    if (method != kMethod || args.size() != 1 || !std::holds_alternative<std::string>(args[0]))
        throw Android::JavaException("java.lang.NoSuchMethodError: " + std::string(kJavaClass) + "." + method);
    Receive(std::get<std::string>(args[0]));
    return {};
}

void StubShell::ReleaseClass(int) {}

void StubShell::Receive(const std::string& text) {
    {
        // Stored before parsing, so Requests() also shows texts that turn out to be unreadable.
        // The lock is dropped before the reply is posted.
        std::lock_guard lock(mMutex);
        mRequests.push_back(text);
    }
    std::string type;
    nlohmann::json data;
    try {
        auto j = nlohmann::json::parse(text);
        type = j.at("msgtype").get<std::string>();
        // A request without "data" is valid and gets an empty object, whereas a missing "msgtype"
        // throws and ends up in the handler below.
        data = j.value("data", nlohmann::json::object());
    } catch (const std::exception& e) {
        Debug::LogError(std::string("StubShell: unreadable request (") + e.what() + "): " + text);
        return;
    }
    Debug::Log("StubShell: " + type + " " + data.dump());
    // The reply name can differ from the request type: "requestInstall" is answered as
    // "csharpInstallPermission". Other types are logged and get no reply.
    if (type == "csharpGetNetState") Reply("csharpGetNetState", mConfig.netState);
    else if (type == "requestInstall") Reply("csharpInstallPermission", mConfig.installPermission);
    else if (type == "hmUpdate") Reply("csharpHMUpdate", mConfig.hmUpdate);
}

void StubShell::Reply(const std::string& name, const std::string& data) {
    // The ordered variant keeps "name" ahead of "data"; the default json type would sort the keys.
    // Since data is a string, configured JSON travels escaped inside it: {"a":1} is sent as
    // "{\"a\":1}" and the receiver has to parse it a second time.
    nlohmann::ordered_json r;
    r["name"] = name;
    r["data"] = data;
    MessageRouter::PostMessage(mConfig.bridgeObject, "OnReceiveMsg", r.dump());
}

}  // namespace Engine::Shell
