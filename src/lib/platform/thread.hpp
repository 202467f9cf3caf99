// Starting threads. A thread that cannot be started is a fatal stop.
#pragma once

#include <functional>
#include <thread>

namespace gridpack {

// Starts `body` on a new thread. If the system refuses, the process ends
// with status 101 and a diagnostic beginning "failed to spawn thread".
std::thread spawn_thread(std::move_only_function<void()> body);

}  // namespace gridpack
