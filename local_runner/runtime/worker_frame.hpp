#pragma once
// The two-part request frame between a supervising engine and its worker
// process, and the worker's check of the address-space limit it runs under.
//
//   magic (8 bytes, as given) | len1 (u64 BE) | len2 (u64 BE) | payload 1 | payload 2 | end of stream
//
// This file depends on the standard library and the OS only, so a worker
// built without the rest of the runtime can link it.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/bytes.hpp"

namespace quor_local_runner::runtime {

using quor_base::ByteView;
using quor_base::Bytes;

// Eight ASCII bytes naming the kind and version of a frame.
using FrameMagic = std::array<char, 8>;

inline constexpr std::size_t kWorkerReadChunk = 65536;

// Errors of the runtime's own making. OS errors use std::system_category.
enum class WorkerProtocolErrc : int {
  InvalidData = 1,        // "invalid local worker protocol"
  Allocation = 2,         // "bounded allocation failed"
  InvalidMapping = 3,     // "invalid fixed Linux worker descriptor mapping"
  UnexpectedEof = 4,      // a stream ended inside a frame part
};
const std::error_category& worker_protocol_category();
std::error_code make_error_code(WorkerProtocolErrc e);
std::error_code invalid_data();
std::error_code allocation_error();

// The current soft RLIMIT_AS, if it is set (not unlimited), equal to the hard
// limit and at least `minimum`; otherwise "invalid local worker protocol".
std::expected<std::uint64_t, std::error_code> verified_linux_worker_memory_limit(std::uint64_t minimum);

// A length field against its bound: more is "invalid local worker protocol".
std::expected<std::uint64_t, std::error_code> checked_frame_len(std::uint64_t length, std::uint64_t bound);

// Exactly `length` bytes: allocated first (zero-filled; failure is
// "bounded allocation failed"), then read in full (a short stream is
// UnexpectedEof). EINTR is retried.
std::expected<Bytes, std::error_code> read_exact_alloc(int fd, std::uint64_t length);

// Reads one frame to the end of the stream. Lengths are checked against
// their bounds before anything is allocated; a byte after payload 2 is
// "invalid local worker protocol".
std::expected<std::pair<Bytes, Bytes>, std::error_code> read_two_part_request(int fd, FrameMagic magic,
                                                                               std::uint64_t bound1,
                                                                               std::uint64_t bound2);

// The frame's five parts, each with one full write; stops at the first error.
// The caller closes the descriptor.
std::expected<void, std::error_code> write_two_part_request(int fd, FrameMagic magic, ByteView payload1,
                                                            ByteView payload2);

// Reads to end of stream in 64 KiB reads; the buffer grows to exactly what
// arrived. A read that carries the total past `bound` is "invalid local
// worker protocol" (exactly `bound` bytes pass).
std::expected<Bytes, std::error_code> read_bounded_to_end(int fd, std::uint64_t bound);

}  // namespace quor_local_runner::runtime

template <>
struct std::is_error_code_enum<quor_local_runner::runtime::WorkerProtocolErrc> : std::true_type {};
