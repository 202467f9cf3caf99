// Starting threads.
#pragma once

#include <functional>
#include <string_view>
#include <thread>

#include "core/error.hpp"

namespace gridpack {

// Starts `body` on a new thread, owned by the returned handle (which joins
// it when destroyed). Fails with a fatal error whose message begins "failed
// to spawn thread" when the system refuses; the program's entry point turns
// that into its stop with status 101.
Result<std::jthread> spawn_thread(std::move_only_function<void()> body);

// Gives the calling thread a name that profilers, debuggers and `top -H`
// show. Best effort: names longer than 15 bytes are cut (the Linux limit),
// and a system that cannot name threads leaves them unnamed.
// REQUIRES: `name` is ASCII.
void name_this_thread(std::string_view name);

}  // namespace gridpack
