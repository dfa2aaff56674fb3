// The wriggle executable.
#include "app/game_app.h"
#include "platform/core/malloc_setup.h"

int main(int argc, char** argv) {
    platform::KeepMallocSmall();  // before anything starts a thread
    return RunGame(argc, argv);
}
