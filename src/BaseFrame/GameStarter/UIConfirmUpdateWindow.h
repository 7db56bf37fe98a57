#pragma once
// The boot's confirm window: forced application update, resource update with its size, new-application
// notice, missing install permission. Its buttons store the user's answer in the updater.
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Scrollbar.h"

namespace Tarvik {

class UIConfirmUpdateWindow : public Engine::MonoBehaviour {
public:
    static constexpr double sMb = 1048576.0;
    static constexpr const char* kForceAppKey = "app版本过低，请更新。";
    static constexpr const char* kResourceKey = "发现新版本，需要{1}MB 流量加载，是否更新？";
    static constexpr const char* kNewAppKey = "发现新App版本 {1}，是否更新？";

    static UIConfirmUpdateWindow* Get() { return mInst.get(); }

    Engine::Ref<Engine::RichTextLabel> mText;
    Engine::Ref<Engine::GameObject> mRoot;
    Engine::Ref<Engine::GameObject> mForceBtn, mOkBtn, mSkipBtn, mUpdateAppBtn, mNoPermissionBtn;
    Engine::Ref<Engine::Scrollbar> mScrollVertical;
    std::string mDownloadUrl;

    // Published and hidden when it wakes.
    void Awake() override {
        mInst = Engine::Ref<UIConfirmUpdateWindow>(this);
        Hide();
    }
    void OnDestroy() override {
        if (mInst.Raw() == this) mInst.reset();
    }

    void Show();
    void Hide();
    void ActivateBtns(bool b);
    void SetShowForceAppUpdate();
    void SetShowForceUpdate(bool b, const std::optional<std::string>& info);
    void SetShowNewAppNotice(const std::string& version, const std::optional<std::string>& info);
    void SetShowNoPermission(const std::string& info, const std::string& url);
    // The resource size text: MiB with two decimals, at least 0.01.
    static std::string SizeText(long long bytes);

    void OnConfirm();
    void OnSkip();
    void OnForce();
    void OnUpdateApp();
    void OnOpenDownload();

private:
    void SetText(const std::string& text);
    static inline Engine::Ref<UIConfirmUpdateWindow> mInst;
};

}  // namespace Tarvik
