#include "rtl_engine/synth/detail/large_stack.hpp"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

namespace quor_rtl_engine::synth::detail {

namespace {

struct Call {
  const std::function<void()>* body = nullptr;
  std::exception_ptr error;
};

// makecontext passes int arguments only, so the pointer travels in two halves.
void entry(unsigned high, unsigned low) {
  auto* call = reinterpret_cast<Call*>((static_cast<std::uintptr_t>(high) << 32) | static_cast<std::uintptr_t>(low));
  try {
    (*call->body)();
  } catch (...) {
    call->error = std::current_exception();
  }
}

}  // namespace

void run_on_large_stack(std::size_t bytes, const std::function<void()>& body) {
  void* stack = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                     -1, 0);
  if (stack == MAP_FAILED) {
    body();
    return;
  }
  // A guard page below the stack turns an overflow into a fault, never into
  // a write over other memory.
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) mprotect(stack, static_cast<std::size_t>(page), PROT_NONE);
  Call call{&body, nullptr};
  ucontext_t caller{};
  ucontext_t callee{};
  bool ran = false;
  if (getcontext(&callee) == 0) {
    callee.uc_stack.ss_sp = stack;
    callee.uc_stack.ss_size = bytes;
    callee.uc_link = &caller;
    auto address = reinterpret_cast<std::uintptr_t>(&call);
    makecontext(&callee, reinterpret_cast<void (*)()>(&entry), 2, static_cast<unsigned>(address >> 32),
                static_cast<unsigned>(address & 0xffffffffu));
    ran = swapcontext(&caller, &callee) == 0;
  }
  munmap(stack, bytes);
  if (!ran) {
    body();
    return;
  }
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace quor_rtl_engine::synth::detail
