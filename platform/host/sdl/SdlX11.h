// What the SDL backend needs of an X11 server that SDL itself does not offer. Each call
// takes one of the backend's SDL windows for SDL's connection, and does nothing (returns
// false) when that window is not on X11.
#pragma once

#include <SDL.h>

namespace host::x11 {

// The pointer's position on the server now. SDL's own global position is only refreshed by
// device motion, so it misses a pointer that another program moved.
bool PointerPosition(SDL_Window* window, int& x, int& y);

// Before a window is first shown: the window manager is to treat it as a modal dialog of
// the window it is transient for, with a title and close box but no minimize, maximize or
// resizing.
void MakeDialog(SDL_Window* window);

// Before a window is first shown: SDL always tells the window manager that the position was
// chosen; this takes that back, so the window manager places the window as it places others.
void LeavePlacementToWindowManager(SDL_Window* window);

// Once SDL runs on X11: a lost connection to the server ends the process at once with a
// message, instead of through exit-time teardown that would wait on the dead connection.
void EndOnConnectionLoss();

// Windows destroyed by another program. Once Watch() has seen a window on X11, an X error
// about a window of ours (a request that raced with its destruction) no longer ends the
// process, as Xlib's default handler would, but marks the window gone; so does its
// DestroyNotify, which NoteEvent() looks for in SDL's system events.
void Watch(SDL_Window* window);
void Forget(SDL_Window* window);  // before the program destroys it itself
void PrepareDestroy(SDL_Window* window);  // before SDL_DestroyWindow of a window that is gone
// Before SDL closes its connection: the next connection's window ids may be the same numbers.
void ForgetAll();
void NoteEvent(const SDL_SysWMmsg* message);
bool Gone(SDL_Window* window);

// Whether a system event SDL passed on is a key press from the X server.
bool IsKeyPress(const SDL_SysWMmsg* message);

}  // namespace host::x11
