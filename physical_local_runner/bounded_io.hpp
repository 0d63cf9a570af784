#pragma once
// The runner's one bounded reader and one line writer. Every command reads
// its input through the reader (one byte past the limit, never more) and
// prints its document through the writer (compact JSON and one LF).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "physical_local_runner/runner_error.hpp"

namespace quor_physical_local_runner {

// Fixed limits of the inputs the command layer reads itself.
inline constexpr std::uint64_t kEngineJobLimit = 33554432;
inline constexpr std::uint64_t kStoredResultLimit = 67108864;
inline constexpr std::uint64_t kCommittedIdentityEntryLimit = 16384;
inline constexpr std::uint64_t kDetailedRouteRulesLimit = 65536;

// Reads `fd` to its end but never more than limit + 1 bytes. A read failure
// is input_io, more than `limit` bytes input_too_large, nothing or only the
// bytes HT LF FF CR SP empty_input. The bytes come back untrimmed.
[[nodiscard]] std::expected<quor_base::Bytes, PhysicalLocalRunnerError> read_bounded(int fd, std::uint64_t limit);

// The same rules over bytes already in memory: the in-process handlers read
// their input from a buffer.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> check_bounded(quor_base::ByteView bytes,
                                                                          std::uint64_t limit);

// Writes the document bytes and one LF; a failed write is output_io. What
// was written stays written.
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> write_json_line(int fd, std::string_view compact);

// Serialises a record compactly (keys in declaration order) straight into
// `fd`, then one LF.
template <class T>
[[nodiscard]] std::expected<void, PhysicalLocalRunnerError> write_record_line(int fd, const T& record) {
  quor_json::FdSink sink(fd);
  quor_json::write_canonical(record, sink);
  sink.append("\n");
  if (!sink.flush()) return std::unexpected(PhysicalLocalRunnerError::OutputIo);
  return {};
}

}  // namespace quor_physical_local_runner
