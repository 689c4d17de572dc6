// SPDX-License-Identifier: MIT
// The program's entry on Windows, in the form SDL2main expects: its WinMain
// turns the command line into UTF-8 and calls SDL_main (what SDL's headers
// rename `main` to, with C linkage). Declared here by that name rather than
// through SDL's headers, which only src/platform/ includes. src/brelvane_shooter.cpp
// is the entry elsewhere.
#include "game/main.hpp"

extern "C" int SDL_main(int, char*[]) { return game::run_game(); }
