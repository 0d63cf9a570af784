#pragma once
// Running a computation in a re-executed copy of the engine's own executable:
// the parent hands the worker a two-part frame on its standard input, caps
// its address space, waits for it under a monotonic deadline and takes its
// whole standard output, within a bound, as the reply.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "base/proc/proc.hpp"
#include "local_runner/runtime/worker_frame.hpp"

namespace quor_local_runner::runtime {

enum class SelfWorkerError : std::uint8_t {
  Start,     // not started: unusable memory limit, executable not a regular file, bad mapping, spawn failed
  Failed,    // ran, but the run does not count as a success
  WallTime,  // the deadline cannot be represented, or passed before the worker exited
};

// The parent's descriptor `source` appears in the worker as `target`.
struct FixedDescriptorMapping {
  std::int32_t source = -1;
  std::int32_t target = -1;
};

inline constexpr std::size_t kMaxFixedDescriptorMappings = 8;
inline constexpr int kLowestMappingDuplicate = 64;
inline constexpr int kLowestMappingTarget = 3;
inline constexpr std::string_view kRequestThreadName = "quor-local-worker-request";
inline constexpr std::string_view kResponseThreadName = "quor-local-worker-response";

// Starts `executable` with the single argument `worker_word`, an empty
// environment, standard error on the null device, its own process group,
// the parent-death signal SIGKILL and RLIMIT_AS soft = hard = memory_limit;
// writes the frame on one thread and reads the reply on another; polls every
// millisecond. Success needs exit status 0, the whole request written and a
// reply of at most reply_bound bytes. The worker is always reaped, after its
// process group has been killed, before this returns.
std::expected<Bytes, SelfWorkerError> supervise_linux_self_worker(
    const Bytes& executable, std::string_view worker_word, FrameMagic magic, Bytes payload1, Bytes payload2,
    std::uint64_t memory_limit, std::uint64_t minimum_memory, std::uint64_t timeout_seconds,
    std::uint32_t timeout_nanoseconds, std::uint64_t reply_bound);

// The same with descriptor mappings: at most 8, targets >= 3 and distinct.
std::expected<Bytes, SelfWorkerError> supervise_linux_self_worker_with_fixed_fds(
    const Bytes& executable, std::string_view worker_word, FrameMagic magic, Bytes payload1, Bytes payload2,
    std::uint64_t memory_limit, std::uint64_t minimum_memory, std::uint64_t timeout_seconds,
    std::uint32_t timeout_nanoseconds, std::uint64_t reply_bound, std::span<const FixedDescriptorMapping> mappings);

// Whether the child has exited, without reaping it (waitid with WNOWAIT;
// EINTR retried).
std::expected<bool, std::error_code> child_exited_without_reap(pid_t pid);

// SIGKILL to the child's process group, SIGKILL to the child, then a
// blocking reap; every error is ignored.
void terminate_and_reap(quor_base::proc::Child& child);

}  // namespace quor_local_runner::runtime
