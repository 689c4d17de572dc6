// SPDX-License-Identifier: MIT
#include "game/main.hpp"

int main() { return game::run_game(); }
