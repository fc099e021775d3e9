#pragma once

#include <functional>

// Runs `work` on a worker thread and waits for it; meanwhile the event loop
// runs without user input, so the windows repaint but no command can start.
// A busy cursor shows. Rethrows what `work` threw.
void RunInBackground(const std::function<void()>& work);

// Whether some work is running that way: closing and newly arrived files wait.
bool BusyInBackground();
