// The desktop's default opener (xdg-open), run without waiting for it: it may stay until the
// program it started ends, and it reports its failures only through its exit status and
// standard error.
#pragma once
#include <functional>
#include <string>

class QObject;

namespace platform {

// Starts the opener on `target` (a file:// URL or a path) and returns at once. When the opener
// fails (cannot be started, crashes, or ends with a non-zero status) `failed` runs in the
// event loop of the calling thread with a one-line reason, unless `context` is gone by then.
// An opener still running when the program ends is left running.
void OpenWithDesktopOpener(const std::string& target, QObject* context,
                           std::function<void(const std::string& reason)> failed);

// The program run as the opener ("xdg-open", looked up on PATH); tests point it at their own.
// Returns the previous one. Not thread-safe: set it on the GUI thread.
std::string SetDesktopOpenerProgram(std::string program);

}  // namespace platform
