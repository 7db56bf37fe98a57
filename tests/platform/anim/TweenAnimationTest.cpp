/*
 * Builds objects with tween components from JSON templates and checks that the authored fields
 * turn into running tweens. A template is read and instantiated, frames advance the tween, and the
 * result is read from the transform or image it drives. Restarting by object and id, and a
 * component whose target part is missing, are covered too.
 */
#include <gtest/gtest.h>

#include "platform/anim/AnimTypes.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateReader.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/Image.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class TweenAnimationTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterAnimTypes();
        // Steps of a whole second must reach the tweens uncut by the frame time limit.
        Time::SetMaximumDeltaTime(10);
    }
    GameObject* FromTemplate(const char* doc) {
        std::string error;
        auto tpl = TemplateReader::Read(std::string_view(doc), TemplateReadOptions{"tween"}, &error);
        // A fatal assertion cannot be used in a function that returns a value, so a bad template
        // gives null and the callers assert on it.
        EXPECT_TRUE(tpl) << error;
        return tpl ? Instantiate(*tpl) : nullptr;
    }
};

TEST_F(TweenAnimationTest, TemplateTweenPlaysAndRestartsByTargetAndId) {
    GameObject* go = FromTemplate(R"({"format":1,"root":{"id":1,"name":"Window","transform":{"id":2},
      "components":[{"id":3,"type":"Engine.TweenAnimation","fields":{"kind":"Scale","endValue":[2,2,2,0],
        "duration":1,"ease":"Linear","delay":0.5,"id":"enterTween"}}]}})");
    ASSERT_NE(go, nullptr);
    auto* anim = go->GetComponent<TweenAnimation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(anim->tween());
    EXPECT_EQ(anim->ease(), Ease::Linear);
    RunFrames(1, 1.0);  // 0.5 s past the delay
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.5f);
    RunFrames(1, 1.0);
    EXPECT_EQ(go->transform()->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(Tweens::Restart(go, std::string("other")), 0);
    // The finished tween can still be restarted, and the scale goes back to 1 at once, before a
    // frame runs.
    EXPECT_EQ(Tweens::Restart(go, std::string("enterTween")), 1);
    EXPECT_EQ(go->transform()->localScale(), (Vector3{1, 1, 1}));
    RunFrames(1, 0.25);  // the delay runs again
    EXPECT_EQ(go->transform()->localScale(), (Vector3{1, 1, 1}));
    RunFrames(1, 0.75);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 1.5f);

    // The new run takes the full second again, so 0.5 s covers half of the way: 1.5 + 0.75 = 2.25.
    anim->ChangeEndValue({3, 3, 3, 0}, true);  // from 1.5 towards 3
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2.25f);
}

TEST_F(TweenAnimationTest, FillAndMissingPart) {
    LogCapture log;
    GameObject* bar = FromTemplate(R"({"format":1,"root":{"id":1,"name":"Fill","transform":{"id":2,"rect":true},
      "components":[{"id":3,"type":"Engine.UI.Image","fields":{"fillAmount":0}},
        {"id":4,"type":"Engine.TweenAnimation","fields":{"kind":"Fill","endValue":[1,0,0,0],"duration":2,"ease":"Linear"}}]}})");
    ASSERT_NE(bar, nullptr);
    RunFrames(1, 1.0);
    EXPECT_FLOAT_EQ(bar->GetComponent<Image>()->fillAmount(), 0.5f);

    GameObject* none = FromTemplate(R"({"format":1,"root":{"id":1,"name":"NoImage","transform":{"id":2},
      "components":[{"id":3,"type":"Engine.TweenAnimation","fields":{"kind":"Fill","endValue":[1,0,0,0]}}]}})");
    ASSERT_NE(none, nullptr);
    // Without an image to fill there is no tween, and the problem is logged as one error.
    EXPECT_FALSE(none->GetComponent<TweenAnimation>()->tween());
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

}  // namespace
