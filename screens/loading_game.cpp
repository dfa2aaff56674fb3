// The loading bar.
#include "screens/loading_game.h"

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

using namespace platform;

void LoadingGame::Start() {
    if (GameObject* body = bodyLoading.get()) ScaleLocalX(body, 10, 3);
    GameObject* head = headLoading.get();
    // Only the head's tween loads the scene: without a head the body still grows, but nothing
    // follows.
    if (!head) return;
    Engine* e = &engine();
    MoveLocalX(head, 450, 3).OnComplete([e] { e->LoadScene("Game"); });
}
