#pragma once
// The Java side of an Android build: static calls on named classes. Off-device there is no Java: the
// default runtime refuses every class; a shell stand-in or a test installs its own runtime.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Engine::Android {

// A Java argument or result. char is a UTF-16 code unit.
using JavaValue = std::variant<std::monostate, std::string, int8_t, char16_t, double, float, int32_t, int64_t, int16_t, bool>;

enum class JavaType { Void, String, Byte, Char, Double, Float, Int, Long, Short, Boolean };

class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IJavaRuntime {
public:
    virtual ~IJavaRuntime() = default;
    // A handle for the class, or throws JavaException.
    virtual int OpenClass(const std::string& className) = 0;
    virtual JavaValue CallStatic(int handle, const std::string& method, const std::vector<JavaValue>& args,
                                 JavaType returnType) = 0;
    virtual void ReleaseClass(int handle) = 0;
};

class JavaRuntime {
public:
    // The runtime in use (never null).
    static IJavaRuntime& Get();
    // Installs a runtime (null restores the default one that has no classes). Main thread.
    static void Set(std::shared_ptr<IJavaRuntime> runtime);
    static std::shared_ptr<IJavaRuntime> Current();
};

// A class handle held for one scope: obtained in the constructor, released by Dispose or the destructor.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(const std::string& className);
    ~AndroidJavaClass();
    AndroidJavaClass(const AndroidJavaClass&) = delete;
    AndroidJavaClass& operator=(const AndroidJavaClass&) = delete;

    JavaValue CallStatic(const std::string& method, const std::vector<JavaValue>& args, JavaType returnType);
    void Dispose();
    const std::string& className() const { return mClassName; }

private:
    std::shared_ptr<IJavaRuntime> mRuntime;
    std::string mClassName;
    int mHandle = 0;
    bool mOpen = false;
};

// Records every static call; classes it knows answer with a default value (or a set result), others fail.
class RecordingJavaRuntime : public IJavaRuntime {
public:
    struct Call {
        std::string className, method;
        std::vector<JavaValue> args;
        JavaType returnType;
    };
    void AddClass(const std::string& className) { mClasses.push_back(className); }
    // The next calls throw JavaException with this text (empty: stop failing).
    void FailCalls(std::string message) { mFailure = std::move(message); }
    void SetResult(JavaValue v) { mResult = std::move(v); }

    int OpenClass(const std::string& className) override;
    JavaValue CallStatic(int handle, const std::string& method, const std::vector<JavaValue>& args,
                         JavaType returnType) override;
    void ReleaseClass(int handle) override;

    const std::vector<Call>& Calls() const { return mCalls; }
    int OpenHandles() const { return mOpened - mReleased; }
    int Opened() const { return mOpened; }

private:
    std::vector<std::string> mClasses;
    std::vector<std::pair<int, std::string>> mHandles;
    std::vector<Call> mCalls;
    std::string mFailure;
    JavaValue mResult;
    int mNextHandle = 1, mOpened = 0, mReleased = 0;
};

}  // namespace Engine::Android
