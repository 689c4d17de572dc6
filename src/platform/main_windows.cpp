// SPDX-License-Identifier: MIT
// The program's entry on Windows, in the form SDL2main expects: SDL's
// headers rename this `main` to SDL_main, and SDL2main's WinMain turns the
// command line into UTF-8 and calls it. Only this file of the platform
// folder sees the game, and only its entry; it is the executable's own
// source, not part of the layer's library (src/brelvane_shooter.cpp is the
// entry elsewhere).
#include <SDL.h>

#include "game/main.hpp"

int main(int, char*[]) { return game::run_game(); }
