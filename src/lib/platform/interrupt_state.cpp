#include "platform/interrupt_state.hpp"

#include <algorithm>
#include <cstring>

#include "platform/interrupt.hpp"

namespace gridpack {
namespace interrupt_state {

std::atomic<Mode> mode{Mode::end};
char message[kTextCapacity];
std::size_t message_size = 0;
char preamble[kTextCapacity];
std::atomic<std::size_t> preamble_size{0};

void set_message(std::string_view text) {
  message_size = std::min(text.size(), sizeof message);
  std::copy_n(text.data(), message_size, message);  // An empty view may have no data pointer.
}

}  // namespace interrupt_state

using interrupt_state::Mode;
using interrupt_state::mode;

void keep_on_interrupt() {
  if (mode.load(std::memory_order_relaxed) != Mode::finished) {
    mode.store(Mode::end, std::memory_order_release);
  }
}

void renaming_on_interrupt() {
  if (mode.load(std::memory_order_relaxed) == Mode::remove) {
    mode.store(Mode::renaming, std::memory_order_release);
  }
}

void finish_on_interrupt() { mode.store(Mode::finished, std::memory_order_release); }

void write_first_on_interrupt(std::string_view text) {
  using interrupt_state::preamble;
  using interrupt_state::preamble_size;
  preamble_size.store(0, std::memory_order_release);
  const std::size_t size = std::min(text.size(), sizeof preamble);
  std::copy_n(text.data(), size, preamble);
  preamble_size.store(size, std::memory_order_release);
}

}  // namespace gridpack
