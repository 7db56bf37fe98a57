#pragma once
// The shell the `hub` runs with off-device: receives the bridge's requests on the Java class
// "com.vantle.pellory.JavaBridge" (static "receiveLua"), logs each one and answers like a device would.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/AndroidJava.h"
#include "platform/shell/Permission.h"

namespace Engine::Shell {

struct StubShellConfig {
    std::string bridgeObject = "AndroidNativeHelper";
    std::string netState = "1";           // reply data of "csharpGetNetState" (1 = Wifi)
    std::string installPermission = "1";  // reply data of "csharpInstallPermission" (1 = granted)
    std::string hmUpdate = "1";           // reply data of "csharpHMUpdate" (1 = done)
    Android::PermissionAnswer defaultPermission = Android::PermissionAnswer::Granted;
    std::map<std::string, Android::PermissionAnswer> permissions;

    // A JSON object with any of: "bridgeObject", "netState", "installPermission", "hmUpdate" (texts or
    // integers), "defaultPermission" and "permissions" {name: answer} with answers "granted", "denied",
    // "deniedForGood". A missing or malformed file logs an error and gives the defaults.
    static StubShellConfig Load(const std::string& path);
    static StubShellConfig Parse(const std::string& json);
};

class StubShell : public Android::IJavaRuntime {
public:
    static constexpr const char* kJavaClass = "com.vantle.pellory.JavaBridge";
    static constexpr const char* kMethod = "receiveLua";

    explicit StubShell(StubShellConfig config);
    // Makes a new stub shell the Java runtime and the permission service's answers.
    static std::shared_ptr<StubShell> Install(StubShellConfig config = {});

    // The request texts received so far.
    std::vector<std::string> Requests() const;

    int OpenClass(const std::string& className) override;
    Android::JavaValue CallStatic(int handle, const std::string& method, const std::vector<Android::JavaValue>& args,
                                  Android::JavaType returnType) override;
    void ReleaseClass(int handle) override;

private:
    void Receive(const std::string& text);
    void Reply(const std::string& name, const std::string& data);

    StubShellConfig mConfig;
    mutable std::mutex mMutex;
    std::vector<std::string> mRequests;
};

}  // namespace Engine::Shell
