#pragma once
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "engine_contracts/contract_error.hpp"

namespace quor_engine_contracts {

// Bounds shared by the job and result documents (inclusive).
inline constexpr std::size_t kIdentifierMaxBytes = 256;
inline constexpr std::size_t kTextMaxBytes = 4096;
inline constexpr std::size_t kArtifactUriMaxBytes = 4096;
inline constexpr std::size_t kMaxArtifacts = 4096;

// Reason texts carried by InvalidField, one constant each.
namespace reason {
inline constexpr std::string_view kEmpty = "must not be empty";
inline constexpr std::string_view kIdentifierTooLong = "exceeds the identifier length limit";
inline constexpr std::string_view kIdentifierCharacters = "contains unsupported identifier characters";
inline constexpr std::string_view kTextTooLong = "exceeds the text length limit";
inline constexpr std::string_view kTextControl = "contains control characters";
inline constexpr std::string_view kDigest = "must be a lowercase SHA-256 digest";
inline constexpr std::string_view kNoArtifact = "must contain at least one artifact";
inline constexpr std::string_view kUriEmpty = "artifact URI must not be empty";
inline constexpr std::string_view kUriTooLong = "artifact URI exceeds the length limit";
inline constexpr std::string_view kUriWhitespace = "artifact URI contains whitespace or control characters";
inline constexpr std::string_view kNonZero = "must be non-zero";
inline constexpr std::string_view kNonZeroWhenPresent = "must be non-zero when present";
inline constexpr std::string_view kCpuFallback = "a CPU request cannot fall back to the CPU reference path";
inline constexpr std::string_view kCpuDeviceSlots = "a CPU-only request cannot reserve accelerator resources";
inline constexpr std::string_view kDeviceMemoryWithoutSlot = "must be zero when no device slot is requested";
inline constexpr std::string_view kAcceleratorNeedsSlot = "an accelerator class request requires at least one device slot";
inline constexpr std::string_view kResolvedAcceleratorNeedsSlot = "the resolved accelerator requires a reserved device slot";
}  // namespace reason

// `EngineArtifactRefV1`: one input or output artifact of a job.
struct EngineArtifactRefV1 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string uri;
  std::string sha256;

  bool operator==(const EngineArtifactRefV1&) const = default;
};

using ContractCheck = std::expected<void, EngineContractError>;

// 1..=256 bytes of ASCII letters, digits and "+-./:_"; empty, then length,
// then characters.
[[nodiscard]] ContractCheck validate_identifier(std::string_view field, std::string_view value);
[[nodiscard]] bool is_identifier(std::string_view value);
// 1..=4096 bytes, no Unicode control character (U+0000-001F, U+007F-009F).
[[nodiscard]] ContractCheck validate_text(std::string_view field, std::string_view value);
// Exactly 64 of "0123456789abcdef".
[[nodiscard]] ContractCheck validate_digest(std::string_view field, std::string_view value);
// The list rules: minimum (when required), count, then each reference's own
// members, then its id against the earlier ones.
[[nodiscard]] ContractCheck validate_artifacts(std::string_view field, std::span<const EngineArtifactRefV1> refs,
                                               bool require_one);

}  // namespace quor_engine_contracts
