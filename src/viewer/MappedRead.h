#pragma once
// Reading a mapped file that another program may cut shorter meanwhile: touching a page past
// the new end raises SIGBUS. GuardedRead runs `read` so that such a fault ends the read
// instead of the program. `read` must not allocate, lock or throw: it is left in the middle.
#include <utility>

namespace viewer {

bool GuardedCall(void (*call)(void*), void* context);

// False when a mapped page went away under `read`.
template <class Read>
bool GuardedRead(Read&& read)
{
    return GuardedCall([](void* context) { (*static_cast<Read*>(context))(); }, &read);
}

}  // namespace viewer
