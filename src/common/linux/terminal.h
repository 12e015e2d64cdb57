// The real keyboard and full-screen display, and terminfo's clear screen.
#pragma once

#include <memory>
#include <string>

#include "common/platform.h"

namespace common::linux_host {

// The keyboard flushes the console before it waits, so a prompt shows first;
// the screen writes its text and its terminal sequences through the console.
std::unique_ptr<Keyboard> make_keyboard(Console& console);
std::unique_ptr<Screen> make_screen(Console& console);

// The terminal's clear-screen sequence when standard output is a terminal
// that terminfo knows; empty otherwise.
std::string terminal_clear();

}  // namespace common::linux_host
