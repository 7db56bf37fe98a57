#pragma once
// Making tweens, the shortcuts for engine types, and kill / restart by target and id.
// The current world's tweens are stepped once per frame in its tween phase.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/anim/Tween.h"

namespace Engine {

class Transform;
class RectTransform;
class Graphic;
class Image;

using TweenPtr = std::shared_ptr<Tween>;

class Tweens {
public:
    // Getter / setter tweens (started from the value read on their first frame).
    static std::shared_ptr<ValueTween<float>> To(ValueTween<float>::Getter get, ValueTween<float>::Setter set,
                                                 float end, float duration);
    static std::shared_ptr<ValueTween<Vector2>> To(ValueTween<Vector2>::Getter get, ValueTween<Vector2>::Setter set,
                                                   Vector2 end, float duration);
    static std::shared_ptr<ValueTween<Vector3>> To(ValueTween<Vector3>::Getter get, ValueTween<Vector3>::Setter set,
                                                   Vector3 end, float duration);
    static std::shared_ptr<ValueTween<Color>> To(ValueTween<Color>::Getter get, ValueTween<Color>::Setter set,
                                                 Color end, float duration);
    // The same with a setter of its own type (a lambda): its lane calls it directly.
    template <class T, class S>
        requires(std::is_same_v<T, float> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                 std::is_same_v<T, Color>) &&
                std::is_invocable_v<S&, T> && std::is_copy_constructible_v<S> &&
                (!std::is_same_v<std::decay_t<S>, typename ValueTween<T>::Setter>)
    static std::shared_ptr<ValueTween<T>> To(std::type_identity_t<typename ValueTween<T>::Getter> get, S set, T end,
                                             float duration) {
        auto t = std::make_shared<DirectValueTween<T, S>>(std::move(get), std::move(set), end, duration);
        Add(t);
        return t;
    }
    static std::shared_ptr<PathTween> Path(PathTween::Getter get, PathTween::Setter set,
                                           std::vector<Vector3> waypoints, float duration);
    static std::shared_ptr<Sequence> NewSequence();

    // Shortcuts; the object is the tween's target.
    static std::shared_ptr<ValueTween<Vector3>> Move(Transform* t, Vector3 end, float duration);
    static std::shared_ptr<ValueTween<Vector3>> LocalMove(Transform* t, Vector3 end, float duration);
    static std::shared_ptr<ValueTween<Vector3>> Scale(Transform* t, Vector3 end, float duration);
    static std::shared_ptr<ValueTween<Vector3>> Scale(Transform* t, float end, float duration);
    static std::shared_ptr<ValueTween<Vector3>> LocalRotate(Transform* t, Vector3 endEuler, float duration);
    static std::shared_ptr<ValueTween<Vector2>> AnchorPos(RectTransform* t, Vector2 end, float duration);
    static std::shared_ptr<PathTween> PathMove(Transform* t, std::vector<Vector3> waypoints, float duration);
    static std::shared_ptr<PathTween> LocalPathMove(Transform* t, std::vector<Vector3> waypoints, float duration);
    static std::shared_ptr<ValueTween<Color>> ColorTo(Graphic* g, Color end, float duration);
    static std::shared_ptr<ValueTween<float>> Fade(Graphic* g, float endAlpha, float duration);
    static std::shared_ptr<ValueTween<float>> FillAmount(Image* image, float end, float duration);

    // Counts of the tweens affected.
    static int Kill(const Object* target, bool complete = false);
    static int Kill(const std::string& id, bool complete = false);
    static int Restart(const Object* target, bool includeDelay = true);
    static int Restart(const std::string& id, bool includeDelay = true);
    // Tweens of this target with this id.
    static int Restart(const Object* target, const std::string& id, bool includeDelay = true);
    static int Complete(const Object* target);
    static int Pause(const Object* target);
    static int Play(const Object* target);
    static int KillAll(bool complete = false);
    // Tweens stepped by the current world (killed ones leave after their frame).
    static int ActiveCount();
    // Puts a tween made by hand under the current world's step.
    static void Add(const TweenPtr& t);
};

}  // namespace Engine
