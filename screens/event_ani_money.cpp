// The gem burst and flight.
#include "screens/event_ani_money.h"

#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"

using namespace platform;

EventAniMoney* EventAniMoney::instance = nullptr;

EventAniMoney::EventAniMoney() {
    RegisterMethod("DelayCallBack", [this] { DelayCallBack(); });
}

void EventAniMoney::Start() {
    instance = this;
}

void EventAniMoney::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void EventAniMoney::RunAniMoney(Vec3 posStart, std::function<void(bool)> callback) {
    GameObject* holder = parentMoney.get();
    if (holder) holder->SetWorldPosition(posStart);
    if (GameObject* lock = lockMoney.get()) lock->SetActive(true);
    if (holder)
        for (auto& gem : holder->Children()) gem->SetActive(true);
    callbackAniMoney = callback;
    flights_.push_back(std::move(callback));
    Invoke("DelayCallBack", 1.6f);
}

void EventAniMoney::DelayCallBack() {
    // Every flight lasts the same 1.6 s, so the delayed calls end the flights in the order they
    // began: each pays its own callback once.
    if (!flights_.empty()) {
        auto cb = std::move(flights_.front());
        flights_.pop_front();
        if (cb) cb(true);
    }
    // The overlay stays while another flight is still on its way.
    if (flights_.empty())
        if (GameObject* lock = lockMoney.get()) lock->SetActive(false);
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipGem);
}

void EfectMoney::Awake() {
    posFrist = gameObject().LocalPosition();
}

void EfectMoney::OnEnable() {
    GameObject* self = &gameObject();
    self->SetLocalPosition(Vec3{0, 0, 0});
    MoveLocal(self, posFrist, 0.7f).SetEase(Ease::OutBack).OnComplete([this, self] {
        Vec3 to = target ? target->WorldPosition() : self->WorldPosition();
        MoveWorld(self, to, 0.8f).OnComplete([self] { self->SetActive(false); });
    });
}
