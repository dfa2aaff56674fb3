// The wriggle executable.
#include "app/game_app.h"

int main(int argc, char** argv) {
    return RunGame(argc, argv);
}
