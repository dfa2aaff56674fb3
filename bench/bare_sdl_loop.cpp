// The reference for idle CPU: a bare SDL2 loop that clears and presents the window every frame,
// with vsync where the renderer has it and otherwise sleeping out the rest of a 1/60 s frame, as
// the game's loop does. SDL_RENDER_DRIVER picks the renderer (software, opengl, ...), so that the
// game and the loop can be run with the same one. A key press turns the colour (bench/latency_bench).
//
//   bare_sdl_loop [SECONDS]   (default 20; 0: until the window is closed)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    // As the game does: the software renderer draws straight into the window's surface rather
    // than through a GL texture.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (driver && SDL_strcasecmp(driver, "software") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* w = SDL_CreateWindow("bare loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720, 1280,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) return 1;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) return 1;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(r, &info);
    std::printf("bare_sdl_loop: renderer %s%s\n", info.name,
                (info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : "");
    std::fflush(stdout);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 start = SDL_GetPerformanceCounter();
    bool lit = false;  // a key turns the colour: the reference for key-to-pixels latency
    for (bool quit = false; !quit;) {
        Uint64 frame = SDL_GetPerformanceCounter();
        if (seconds > 0 && (frame - start) / freq >= seconds) break;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit = true;
            if (e.type == SDL_KEYDOWN && !e.key.repeat) lit = !lit;
        }
        if (lit)
            SDL_SetRenderDrawColor(r, 0xF2, 0xC1, 0x4E, 255);
        else
            SDL_SetRenderDrawColor(r, 0x2B, 0x23, 0x40, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        double spent = (SDL_GetPerformanceCounter() - frame) / freq;
        if (spent < 1.0 / 60 - 0.001) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000.0));
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
