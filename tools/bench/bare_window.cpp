// The yardstick for the programs' start-up: the least an SDL2 program does to
// show a frame. It opens a 960x720 window titled "bare", clears it to black,
// presents it once and waits for a key, a close or a few seconds (the first
// argument, 3 by default) before it exits.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    return 69;
  }
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    SDL_Quit();
    return 69;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);

  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
  bool done = false;
  while (!done && SDL_GetTicks64() < end) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, static_cast<int>(end - SDL_GetTicks64()) + 1)) continue;
    done = event.type == SDL_QUIT || event.type == SDL_KEYDOWN;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
