// Starting threads.
#pragma once

#include <functional>
#include <string_view>
#include <thread>

#include "core/error.hpp"

namespace gridpack {

// Starts `body` on a new thread, owned by the returned handle (which joins
// it when destroyed). When the system refuses, fails with an out-of-memory
// error naming the thread (`name`, as name_this_thread gives it) and
// wrapping the system's reason.
Result<std::jthread> spawn_thread(std::string_view name, std::move_only_function<void()> body);

// Gives the calling thread a name that profilers, debuggers and `top -H`
// show. Best effort: names longer than 15 bytes are cut (the Linux limit),
// and a system that cannot name threads leaves them unnamed.
// REQUIRES: `name` is ASCII.
void name_this_thread(std::string_view name);

}  // namespace gridpack
