#include "platform/interrupt_state.hpp"

#include <algorithm>
#include <cstring>

namespace gridpack {
namespace interrupt_state {

std::atomic<Slot> slots[kInterruptRemovals] = {};
std::atomic<bool> finished{false};
std::atomic<int> ignored_signal{0};
char message[kTextCapacity];
std::size_t message_size = 0;
char preamble[kTextCapacity];
std::atomic<std::size_t> preamble_size{0};

void set_message(std::string_view text) {
  message_size = std::min(text.size(), sizeof message);
  std::copy_n(text.data(), message_size, message);  // An empty view may have no data pointer.
}

namespace {

// The process's registry: a slot per file, taken by the thread that makes
// the file and given back once the file is gone or in place.
class Removals final : public TemporaryFileWatch {
 public:
  Registration creating(const std::string& path) override {
    // A file registered means there is something to undo again.
    finished.store(false, std::memory_order_release);
    for (int slot = 0; slot < kInterruptRemovals; ++slot) {
      Slot expected = Slot::free;
      if (!slots[slot].compare_exchange_strong(expected, Slot::claimed, std::memory_order_acquire)) continue;
      if (!store_path(slot, path)) {
        slots[slot].store(Slot::free, std::memory_order_release);
        return -1;
      }
      slots[slot].store(Slot::remove, std::memory_order_release);
      return slot;
    }
    return -1;
  }

  void renaming(Registration slot) override {
    if (slot >= 0) slots[slot].store(Slot::renaming, std::memory_order_release);
  }

  void placed(Registration slot) override {
    // Set before the slot is given back, so that a handler never finds
    // neither.
    finished.store(true, std::memory_order_release);
    if (slot >= 0) slots[slot].store(Slot::free, std::memory_order_release);
  }

  void gone(Registration slot) override {
    if (slot >= 0) slots[slot].store(Slot::free, std::memory_order_release);
  }
};

}  // namespace
}  // namespace interrupt_state

TemporaryFileWatch& interrupt_removals() {
  static interrupt_state::Removals removals;
  return removals;
}

void resume_interrupts() {
  interrupt_state::finished.store(false, std::memory_order_release);
  if (const int signal_number = interrupt_state::ignored_signal.exchange(0, std::memory_order_acq_rel)) {
    interrupt_state::end_process(signal_number);
  }
}

void write_first_on_interrupt(std::string_view text) {
  using interrupt_state::preamble;
  using interrupt_state::preamble_size;
  preamble_size.store(0, std::memory_order_release);
  const std::size_t size = std::min(text.size(), sizeof preamble);
  std::copy_n(text.data(), size, preamble);
  preamble_size.store(size, std::memory_order_release);
}

}  // namespace gridpack
