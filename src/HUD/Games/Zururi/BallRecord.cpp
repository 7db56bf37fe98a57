/*
 * Records a falling ball's path and passes it on when the ball lands. Start empties the record,
 * FixedUpdate appends a point per physics step, and contact with a numbered slot gives the whole
 * record to the spawner. Once mBEnd is set, sampling and contact handling both stop.
 */
#include "HUD/Games/Zururi/BallRecord.h"

#include <cmath>
#include <string>

#include "HUD/Games/Zururi/CreateBall.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

std::int16_t BallRecord::Coordinate(float v) {
    const float scaled = v * 100.0f;
    // The range test has to come before the cast, since converting a float that int32 cannot hold
    // is undefined in C++.
    if (!std::isfinite(scaled) || scaled <= -2147483649.0f || scaled >= 2147483648.0f) return 0;
    const auto truncated = static_cast<std::int32_t>(scaled);
    // For v = 400 the product 40000 wraps to -25536; for v = 1.5 it stays 150.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(truncated) & 0xFFFFu));
}

void BallRecord::Start() {
    mRecord.clear();
    mBEnd = false;
}

void BallRecord::FixedUpdate() {
    if (!mBEnd) mRecord.push_back(ToPoint(transform()->localPosition()));
}

void BallRecord::OnCollisionEnter2D(const Engine::Collision2D& collision) {
    // One end per path: a second contact in the same step (or later) is ignored.
    if (mBEnd || !collision.gameObject) return;
    Engine::GameObject* other = collision.gameObject;
    if (other->name() == kDeleteName) {
        mBEnd = true;
        Engine::Object::Destroy(gameObject());
        return;
    }
    Engine::Transform* parent = other->transform()->parent();
    if (!parent || parent->gameObject()->name() != kSlotParentName) return;
    const std::string& name = other->name();
    int slot = 0;
    // At most two digits keeps std::stoi within int. "07" passes as slot 7, while "14" fails the
    // range test below.
    bool digits = !name.empty() && name.size() <= 2;
    for (char ch : name) digits = digits && ch >= '0' && ch <= '9';
    if (digits) slot = std::stoi(name);
    if (!digits || slot < 1 || slot > CreateBall::kSlots) {
        Engine::Debug::LogError("BallRecord: slot name \"" + name + "\" is not a number from 1 to 13");
        return;
    }
    mBEnd = true;
    if (CreateBall* spawner = createBall.get()) spawner->SaveLineInfo(slot, mRecord);
    Engine::Object::Destroy(gameObject());
}

}  // namespace Tarvik
