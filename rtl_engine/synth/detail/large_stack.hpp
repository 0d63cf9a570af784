#pragma once
// Runs a callable on a separately mapped, lazily committed stack on the
// calling thread. Bit resolution recurses through expression lowering (up to
// 256 levels) for every step of a dependency chain (up to 256 steps), which
// is far deeper than a default thread stack allows.
#include <cstddef>
#include <functional>

namespace quor_rtl_engine::synth::detail {

// 1 GiB of address space; only the pages actually used are committed.
inline constexpr std::size_t kLoweringStackBytes = std::size_t{1} << 30;

// Calls `body` on a fresh stack of `bytes` bytes (on the current stack when
// the mapping cannot be made). An exception leaving `body` is rethrown here.
void run_on_large_stack(std::size_t bytes, const std::function<void()>& body);

}  // namespace quor_rtl_engine::synth::detail
