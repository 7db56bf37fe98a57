/*
 * Routes static Java calls to whichever runtime sits in one process-wide slot, which starts with a
 * runtime that throws on opening and on calling. AndroidJavaClass takes its own share of that
 * runtime when built, so its open, calls and release reach the same runtime even if Set swaps the
 * slot in between. The recording runtime gives out handles for classes added beforehand and logs
 * the calls made through them.
 */
#include "platform/shell/AndroidJava.h"

#include <algorithm>

namespace Engine::Android {
namespace {

class NoJavaRuntime : public IJavaRuntime {
public:
    int OpenClass(const std::string& className) override {
        throw JavaException("java.lang.ClassNotFoundException: " + className + " (no Java runtime on this platform)");
    }
    JavaValue CallStatic(int, const std::string&, const std::vector<JavaValue>&, JavaType) override {
        throw JavaException("no Java runtime on this platform");
    }
    void ReleaseClass(int) override {}
};

std::shared_ptr<IJavaRuntime>& Slot() {
    static std::shared_ptr<IJavaRuntime> s = std::make_shared<NoJavaRuntime>();
    return s;
}

// The variant picks its alternative from the type of the returned expression, so each zero is
// spelled in its exact type: Byte gives an int8_t, not an int32_t, and a caller's std::get for the
// declared type succeeds.
JavaValue DefaultOf(JavaType t) {
    switch (t) {
        case JavaType::Void: return {};
        case JavaType::String: return std::string();
        case JavaType::Byte: return int8_t{0};
        case JavaType::Char: return char16_t{0};
        case JavaType::Double: return 0.0;
        case JavaType::Float: return 0.f;
        case JavaType::Int: return int32_t{0};
        case JavaType::Long: return int64_t{0};
        case JavaType::Short: return int16_t{0};
        case JavaType::Boolean: return false;
    }
    return {};
}

}  // namespace

IJavaRuntime& JavaRuntime::Get() { return *Slot(); }
std::shared_ptr<IJavaRuntime> JavaRuntime::Current() { return Slot(); }
void JavaRuntime::Set(std::shared_ptr<IJavaRuntime> runtime) {
    Slot() = runtime ? std::move(runtime) : std::make_shared<NoJavaRuntime>();
}

AndroidJavaClass::AndroidJavaClass(const std::string& className) : mRuntime(JavaRuntime::Current()), mClassName(className) {
    // If this throws, construction fails and the destructor does not run, so a handle that was
    // never obtained is not released.
    mHandle = mRuntime->OpenClass(className);
    mOpen = true;
}

AndroidJavaClass::~AndroidJavaClass() { Dispose(); }

JavaValue AndroidJavaClass::CallStatic(const std::string& method, const std::vector<JavaValue>& args, JavaType returnType) {
    if (!mOpen) throw JavaException("AndroidJavaClass " + mClassName + " is disposed");
    return mRuntime->CallStatic(mHandle, method, args, returnType);
}

void AndroidJavaClass::Dispose() {
    if (!mOpen) return;
    // Cleared before the release, so the destructor after an explicit Dispose does nothing.
    mOpen = false;
    mRuntime->ReleaseClass(mHandle);
}

int RecordingJavaRuntime::OpenClass(const std::string& className) {
    if (std::find(mClasses.begin(), mClasses.end(), className) == mClasses.end())
        throw JavaException("java.lang.ClassNotFoundException: " + className);
    int h = mNextHandle++;
    mHandles.emplace_back(h, className);
    ++mOpened;
    return h;
}

JavaValue RecordingJavaRuntime::CallStatic(int handle, const std::string& method, const std::vector<JavaValue>& args,
                                           JavaType returnType) {
    auto it = std::find_if(mHandles.begin(), mHandles.end(), [&](const auto& p) { return p.first == handle; });
    if (it == mHandles.end()) throw JavaException("invalid class handle");
    // Recorded ahead of the failure check, so a call that throws mFailure still appears in
    // Calls(), while one with an unknown handle does not.
    mCalls.push_back({it->second, method, args, returnType});
    if (!mFailure.empty()) throw JavaException(mFailure);
    if (!std::holds_alternative<std::monostate>(mResult)) return mResult;
    return DefaultOf(returnType);
}

void RecordingJavaRuntime::ReleaseClass(int handle) {
    auto it = std::find_if(mHandles.begin(), mHandles.end(), [&](const auto& p) { return p.first == handle; });
    // Releasing a handle twice is not counted, which keeps OpenHandles() from dropping below zero.
    if (it == mHandles.end()) return;
    mHandles.erase(it);
    ++mReleased;
}

}  // namespace Engine::Android
