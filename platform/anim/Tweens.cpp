#include "platform/anim/Tweens.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

namespace Engine {
namespace {

// The tweens of one world. Owned by the world's tween hook, so it ends with the world.
struct TweenSet {
    std::vector<TweenPtr> active, added;
    bool stepping = false;
    World* world = nullptr;

    void Step() {
        if (!added.empty()) {
            active.insert(active.end(), added.begin(), added.end());
            added.clear();
        }
        const TimeState& ts = world->time();
        stepping = true;
        const size_t n = active.size();  // tweens made by callbacks wait for the next frame
        for (size_t i = 0; i < n; ++i) {
            Tween* t = active[i].get();
            if (t->IsActive()) CallLogged([&] { t->Step(ts.deltaTime, ts.unscaledDeltaTime); });
        }
        stepping = false;
        std::erase_if(active, [](const TweenPtr& t) { return !t->IsActive() || t->IsNested(); });
    }

    template <class Fn>
    int ForEach(Fn&& fn) {
        int count = 0;
        for (auto* list : {&active, &added}) {
            const size_t n = list->size();
            for (size_t i = 0; i < n; ++i) {
                TweenPtr t = (*list)[i];  // kept alive while its callbacks run
                if (t->IsActive() && !t->IsNested() && fn(*t)) ++count;
            }
        }
        return count;
    }
};

std::weak_ptr<TweenSet> gSet;
unsigned long long gSerial = 0;

TweenSet* Current(bool create) {
    World* w = World::Current();
    if (!w) return nullptr;
    auto set = gSet.lock();
    if (set && gSerial == w->Serial()) return set.get();
    if (!create) return nullptr;
    set = std::make_shared<TweenSet>();
    set->world = w;
    gSet = set;
    gSerial = w->Serial();
    w->AddHook(FramePhase::Tweens, [set] { set->Step(); });
    // Tweens hold callbacks into scripts and objects: they go before the objects do.
    TweenSet* raw = set.get();
    w->app().quitting.Add([raw] {
        raw->active.clear();
        raw->added.clear();
    });
    return raw;
}

template <class P>
P Added(P t) {
    Tweens::Add(t);
    return t;
}

}  // namespace

void Tweens::Add(const TweenPtr& t) {
    if (!t) return;
    if (TweenSet* s = Current(true)) s->added.push_back(t);
}

std::shared_ptr<ValueTween<float>> Tweens::To(ValueTween<float>::Getter get, ValueTween<float>::Setter set,
                                              float end, float duration) {
    return Added(std::make_shared<ValueTween<float>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<ValueTween<Vector2>> Tweens::To(ValueTween<Vector2>::Getter get, ValueTween<Vector2>::Setter set,
                                                Vector2 end, float duration) {
    return Added(std::make_shared<ValueTween<Vector2>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<ValueTween<Vector3>> Tweens::To(ValueTween<Vector3>::Getter get, ValueTween<Vector3>::Setter set,
                                                Vector3 end, float duration) {
    return Added(std::make_shared<ValueTween<Vector3>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<ValueTween<Color>> Tweens::To(ValueTween<Color>::Getter get, ValueTween<Color>::Setter set,
                                              Color end, float duration) {
    return Added(std::make_shared<ValueTween<Color>>(std::move(get), std::move(set), end, duration));
}
std::shared_ptr<PathTween> Tweens::Path(PathTween::Getter get, PathTween::Setter set, std::vector<Vector3> waypoints,
                                        float duration) {
    return Added(std::make_shared<PathTween>(std::move(get), std::move(set), std::move(waypoints), duration));
}
std::shared_ptr<Sequence> Tweens::NewSequence() { return Added(std::make_shared<Sequence>()); }

template <class P>
static P Targeted(P t, Object* target) {
    t->SetTarget(target);
    return t;
}

std::shared_ptr<ValueTween<Vector3>> Tweens::Move(Transform* t, Vector3 end, float duration) {
    return Targeted(To([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, end, duration), t);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::LocalMove(Transform* t, Vector3 end, float duration) {
    return Targeted(To([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, end, duration),
                    t);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::Scale(Transform* t, Vector3 end, float duration) {
    return Targeted(To([t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, end, duration), t);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::Scale(Transform* t, float end, float duration) {
    return Scale(t, Vector3{end, end, end}, duration);
}
std::shared_ptr<ValueTween<Vector3>> Tweens::LocalRotate(Transform* t, Vector3 endEuler, float duration) {
    return Targeted(
        To([t] { return t->localEulerAngles(); }, [t](Vector3 v) { t->SetLocalEulerAngles(v); }, endEuler, duration),
        t);
}
std::shared_ptr<ValueTween<Vector2>> Tweens::AnchorPos(RectTransform* t, Vector2 end, float duration) {
    return Targeted(
        To([t] { return t->anchoredPosition(); }, [t](Vector2 v) { t->SetAnchoredPosition(v); }, end, duration), t);
}
std::shared_ptr<PathTween> Tweens::PathMove(Transform* t, std::vector<Vector3> waypoints, float duration) {
    return Targeted(Path([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, std::move(waypoints),
                         duration),
                    t);
}
std::shared_ptr<PathTween> Tweens::LocalPathMove(Transform* t, std::vector<Vector3> waypoints, float duration) {
    return Targeted(Path([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); },
                         std::move(waypoints), duration),
                    t);
}
std::shared_ptr<ValueTween<Color>> Tweens::ColorTo(Graphic* g, Color end, float duration) {
    return Targeted(To([g] { return g->color(); }, [g](Color c) { g->SetColor(c); }, end, duration), g);
}
std::shared_ptr<ValueTween<float>> Tweens::Fade(Graphic* g, float endAlpha, float duration) {
    return Targeted(To([g] { return g->color().a; },
                       [g](float a) {
                           Color c = g->color();
                           c.a = a;
                           g->SetColor(c);
                       },
                       endAlpha, duration),
                    g);
}
std::shared_ptr<ValueTween<float>> Tweens::FillAmount(Image* image, float end, float duration) {
    return Targeted(
        To([image] { return image->fillAmount(); }, [image](float v) { image->SetFillAmount(v); }, end, duration),
        image);
}

template <class Match, class Act>
static int Each(Match&& match, Act&& act) {
    TweenSet* s = Current(false);
    if (!s) return 0;
    return s->ForEach([&](Tween& t) {
        if (!match(t)) return false;
        act(t);
        return true;
    });
}
static auto ByTarget(const Object* target) {
    return [target](const Tween& t) { return t.target() == target; };
}
static auto ById(const std::string& id) {
    return [&id](const Tween& t) { return t.id() == id; };
}

int Tweens::Kill(const Object* target, bool complete) {
    return Each(ByTarget(target), [&](Tween& t) { t.Kill(complete); });
}
int Tweens::Kill(const std::string& id, bool complete) {
    return Each(ById(id), [&](Tween& t) { t.Kill(complete); });
}
int Tweens::Restart(const Object* target, bool includeDelay) {
    return Each(ByTarget(target), [&](Tween& t) { t.Restart(includeDelay); });
}
int Tweens::Restart(const std::string& id, bool includeDelay) {
    return Each(ById(id), [&](Tween& t) { t.Restart(includeDelay); });
}
int Tweens::Restart(const Object* target, const std::string& id, bool includeDelay) {
    return Each([&](const Tween& t) { return t.target() == target && t.id() == id; },
                [&](Tween& t) { t.Restart(includeDelay); });
}
int Tweens::Complete(const Object* target) {
    return Each(ByTarget(target), [](Tween& t) { t.Complete(); });
}
int Tweens::Pause(const Object* target) {
    return Each(ByTarget(target), [](Tween& t) { t.Pause(); });
}
int Tweens::Play(const Object* target) {
    return Each(ByTarget(target), [](Tween& t) { t.Play(); });
}
int Tweens::KillAll(bool complete) {
    return Each([](const Tween&) { return true; }, [&](Tween& t) { t.Kill(complete); });
}
int Tweens::ActiveCount() {
    return Each([](const Tween&) { return true; }, [](Tween&) {});
}

}  // namespace Engine
