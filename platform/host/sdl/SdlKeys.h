// Translation of SDL key codes and modifier states to Win32 virtual keys and host modifiers.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

uint32_t VirtualKeyOf(SDL_Keycode key);
uint32_t ModifiersOf(uint16_t sdlModifiers);

}  // namespace host
