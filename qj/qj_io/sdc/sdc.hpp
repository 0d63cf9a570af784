#pragma once
// A literal subset of SDC timing constraints: primary clocks on scalar ports,
// clock uncertainty and transition, whole-interface input and output delays
// and all-inputs to all-outputs path constraints. Nothing is evaluated: every
// value is a literal and every time is an exact count of femtoseconds (no
// floating point anywhere). A set is identified by the SHA-256 of its
// canonical SDC text, never of its JSON form.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/logic_netlist.hpp"

namespace qj_io::sdc {

inline constexpr std::string_view kConstraintSetSchema = "tessavirn.sdc.constraint-set.v1";
inline constexpr std::string_view kSubsetId = "literal-clock-and-whole-interface-timing.v1";
inline constexpr std::string_view kResolvedBindingsSchema = "tessavirn.sdc.resolved-bindings.v1";

inline constexpr std::uint64_t kMaxInputBytes = 1048576;
inline constexpr std::uint64_t kMaxLines = 4096;
inline constexpr std::size_t kMaxClocks = 64;
inline constexpr std::size_t kMaxConstraints = 4096;
inline constexpr std::size_t kMaxIdentifierBytes = 128;
inline constexpr std::uint32_t kMaxMulticycles = 1000000;
inline constexpr std::uint64_t kMaxPortBits = 262144;
inline constexpr std::uint64_t kMaxObjectReferences = 1048576;
inline constexpr std::uint64_t kMaxClonedStringBytes = 16777216;
inline constexpr std::uint64_t kMaxResultBytes = 67108864;

enum class SdcClockEdgeV1 : std::uint8_t { Positive };
enum class SdcIoDelayDirectionV1 : std::uint8_t { Input, Output };

struct SdcPrimaryClockV1 {
  std::string name;
  std::string port;
  std::uint32_t port_bit_index = 0;
  SdcClockEdgeV1 edge = SdcClockEdgeV1::Positive;
  std::uint64_t period_fs = 0;
  friend bool operator==(const SdcPrimaryClockV1&, const SdcPrimaryClockV1&) = default;
};

struct SdcClockUncertaintyV1 {
  std::string clock;
  std::uint64_t uncertainty_fs = 0;
  friend bool operator==(const SdcClockUncertaintyV1&, const SdcClockUncertaintyV1&) = default;
};

struct SdcClockTransitionV1 {
  std::string clock;
  std::uint64_t transition_fs = 0;
  friend bool operator==(const SdcClockTransitionV1&, const SdcClockTransitionV1&) = default;
};

struct SdcWholeInterfaceDelayV1 {
  SdcIoDelayDirectionV1 direction = SdcIoDelayDirectionV1::Input;
  std::string clock;
  std::uint64_t delay_fs = 0;
  friend bool operator==(const SdcWholeInterfaceDelayV1&, const SdcWholeInterfaceDelayV1&) = default;
};

namespace path {
struct FalsePath {
  friend bool operator==(const FalsePath&, const FalsePath&) = default;
};
struct MaxDelay {
  std::uint64_t delay_fs = 0;
  friend bool operator==(const MaxDelay&, const MaxDelay&) = default;
};
struct MinDelay {
  std::uint64_t delay_fs = 0;
  friend bool operator==(const MinDelay&, const MinDelay&) = default;
};
struct MulticycleSetup {
  std::uint32_t cycles = 0;
  friend bool operator==(const MulticycleSetup&, const MulticycleSetup&) = default;
};
struct MulticycleHold {
  std::uint32_t cycles = 0;
  friend bool operator==(const MulticycleHold&, const MulticycleHold&) = default;
};
}  // namespace path

// Alternatives in their fixed order; the JSON tag is "kind".
using SdcWholeInterfacePathConstraintV1 =
    std::variant<path::FalsePath, path::MaxDelay, path::MinDelay, path::MulticycleSetup, path::MulticycleHold>;

struct SdcConstraintSetV1 {
  std::string schema;
  std::string subset_id;
  std::vector<SdcPrimaryClockV1> clocks;
  std::vector<SdcClockUncertaintyV1> clock_uncertainties;
  std::vector<SdcClockTransitionV1> clock_transitions;
  std::vector<SdcWholeInterfaceDelayV1> whole_interface_delays;
  std::vector<SdcWholeInterfacePathConstraintV1> whole_interface_paths;
  friend bool operator==(const SdcConstraintSetV1&, const SdcConstraintSetV1&) = default;

  // Strict reader: form only (schema, identifiers and counts are left to
  // validate_constraint_set).
  [[nodiscard]] static quor_json::Result<SdcConstraintSetV1> read_json(quor_base::ByteView bytes);
  std::string write_json() const;
};

enum class SdcSubsetErrorKind : std::uint8_t {
  EmptyInput,
  InputTooLarge,
  InvalidUtf8,
  NulByte,
  TooManyLines,
  Unsupported,
  InvalidIdentifier,
  InvalidTime,
  DuplicateClock,
  UnknownClock,
  CountExceeded,
  SchemaMismatch,
  ZeroTime,
  RoundTripChanged,
  InvalidNetlist,
  MissingClockPort,
  ClockPortNotInput,
  ClockPortNotScalar,
  DesignTooLarge,
  EmptySelector,
  TooManyObjectReferences,
  TooManyClonedStringBytes,
  ResultTooLarge,
  SerializationFailed,
};

// The one error of the module. `line` is the 1-based source line (0 for a
// stored set); `text` holds the case's text payload (detail, identifier,
// token, clock name, or message), `port` the second name of the clock-port
// cases, `direction` "input" or "output".
struct SdcSubsetError {
  SdcSubsetErrorKind kind = SdcSubsetErrorKind::EmptyInput;
  std::uint64_t line = 0;
  std::string text;
  std::string port;
  std::string_view direction;

  static SdcSubsetError of(SdcSubsetErrorKind k) { return {k, 0, {}, {}, {}}; }
  static SdcSubsetError at(SdcSubsetErrorKind k, std::uint64_t line, std::string_view text) {
    return {k, line, std::string(text), {}, {}};
  }
  static SdcSubsetError named(SdcSubsetErrorKind k, std::string_view text) { return {k, 0, std::string(text), {}, {}}; }
  static SdcSubsetError clock_port(SdcSubsetErrorKind k, std::string_view clock, std::string_view port) {
    return {k, 0, std::string(clock), std::string(port), {}};
  }
  std::string display() const;
  friend bool operator==(const SdcSubsetError&, const SdcSubsetError&) = default;
};

template <class T>
using SdcResult = std::expected<T, SdcSubsetError>;

// 1..=128 bytes of ASCII letters, digits, "_", "-", "." and "/".
bool is_sdc_identifier(std::string_view text);
SdcResult<void> validate_stored_identifier(std::string_view text);
SdcResult<void> validate_constraint_set(const SdcConstraintSetV1& set);
// SHA-256 of exactly these bytes, 64 lowercase hexadecimal digits.
std::string sdc_subset_sha256(std::string_view bytes);

// The parser: the whole input as bytes; the set has passed validation.
SdcResult<SdcConstraintSetV1> parse_sdc_subset_v1(quor_base::ByteView bytes);

// Canonical SDC text: one command per entry in a fixed group order, each
// line ended by "\n".
SdcResult<std::string> export_canonical_sdc_subset_v1(const SdcConstraintSetV1& set);
std::string format_fs_as_ns(std::uint64_t fs);
// Writes the canonical text, parses it again and requires the same set.
SdcResult<std::string> verify_sdc_subset_round_trip_v1(const SdcConstraintSetV1& set);

// ---------- binding to a logic netlist ----------

enum class SdcResolvedPortDirectionV1 : std::uint8_t { Input, Output };

struct SdcResolvedPortBitV1 {
  std::string stable_id;  // "port/" + port + "[" + bit index + "]"
  std::string port;
  std::uint32_t bit_index = 0;
  SdcResolvedPortDirectionV1 direction = SdcResolvedPortDirectionV1::Input;
  std::uint32_t net_id = 0;
  friend bool operator==(const SdcResolvedPortBitV1&, const SdcResolvedPortBitV1&) = default;
};

struct SdcResolvedPrimaryClockV1 {
  std::string name;
  std::uint64_t period_fs = 0;
  SdcResolvedPortBitV1 target;
  friend bool operator==(const SdcResolvedPrimaryClockV1&, const SdcResolvedPrimaryClockV1&) = default;
};

struct SdcResolvedClockValueV1 {
  std::string clock;
  std::string clock_target_id;
  std::uint64_t value_fs = 0;
  friend bool operator==(const SdcResolvedClockValueV1&, const SdcResolvedClockValueV1&) = default;
};

struct SdcResolvedWholeInterfaceDelayV1 {
  SdcIoDelayDirectionV1 direction = SdcIoDelayDirectionV1::Input;
  std::string clock;
  std::string clock_target_id;
  std::uint64_t delay_fs = 0;
  std::vector<SdcResolvedPortBitV1> targets;
  friend bool operator==(const SdcResolvedWholeInterfaceDelayV1&, const SdcResolvedWholeInterfaceDelayV1&) = default;
};

struct SdcResolvedWholeInterfacePathV1 {
  SdcWholeInterfacePathConstraintV1 constraint;
  std::vector<SdcResolvedPortBitV1> from;
  std::vector<SdcResolvedPortBitV1> to;
  friend bool operator==(const SdcResolvedWholeInterfacePathV1&, const SdcResolvedWholeInterfacePathV1&) = default;
};

struct SdcResolvedAuthorityV1 {
  bool object_resolution = true;
  bool timing_analysis = false;
  bool signoff = false;
  friend bool operator==(const SdcResolvedAuthorityV1&, const SdcResolvedAuthorityV1&) = default;
};

struct SdcResolvedBindingsV1 {
  std::string schema;
  std::string subset_id;
  std::string top;
  std::string constraint_set_sha256;
  std::string logic_netlist_content_sha256;
  std::vector<SdcResolvedPrimaryClockV1> clocks;
  std::vector<SdcResolvedClockValueV1> clock_uncertainties;
  std::vector<SdcResolvedClockValueV1> clock_transitions;
  std::vector<SdcResolvedWholeInterfaceDelayV1> whole_interface_delays;
  std::vector<SdcResolvedWholeInterfacePathV1> whole_interface_paths;
  SdcResolvedAuthorityV1 authority;
  friend bool operator==(const SdcResolvedBindingsV1&, const SdcResolvedBindingsV1&) = default;
};

// A byte sink that only counts, refusing (and remembering) the first write
// that would take the count past the limit. Bytes are never stored.
class BoundedJsonCountingWriter final : public quor_json::Sink {
 public:
  explicit BoundedJsonCountingWriter(std::uint64_t limit) : limit_(limit) {}
  void append(std::string_view bytes) override;
  void flush() {}
  std::uint64_t count() const { return count_; }
  bool exceeded() const { return exceeded_; }
  // "SDC resolved result length overflow" or "... exceeds bounded size".
  std::string_view failure() const { return failure_; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t limit_;
  bool exceeded_ = false;
  std::string_view failure_;
};

// The length of "port/" + port + "[" + index + "]", or nothing on overflow.
std::optional<std::uint64_t> stable_port_bit_id_bytes(std::uint64_t port_length, std::uint64_t bit_index);

SdcResult<SdcResolvedBindingsV1> resolve_sdc_against_logic_netlist_v1(const SdcConstraintSetV1& set,
                                                                       const quor_eda_artifacts::LogicNetlist& netlist);
// Compact canonical JSON of the document, counted first against 64 MiB and
// then written into a buffer of exactly that size. No trailing newline.
SdcResult<std::string> canonical_sdc_resolved_bindings_json_v1(const SdcResolvedBindingsV1& doc);

}  // namespace qj_io::sdc

template <>
struct quor_base::EnumTable<qj_io::sdc::SdcClockEdgeV1> {
  static constexpr std::array<EnumRow, 1> rows{{{"positive", ""}}};
};
template <>
struct quor_base::EnumTable<qj_io::sdc::SdcIoDelayDirectionV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"input", ""}, {"output", ""}}};
};
template <>
struct quor_base::EnumTable<qj_io::sdc::SdcResolvedPortDirectionV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"input", ""}, {"output", ""}}};
};

namespace quor_json {

template <>
struct Describe<qj_io::sdc::SdcPrimaryClockV1> {
  using T = qj_io::sdc::SdcPrimaryClockV1;
  static constexpr auto json =
      record<T>("SdcPrimaryClockV1", field<&T::name>("name"), field<&T::port>("port"),
                field<&T::port_bit_index>("port_bit_index"), field<&T::edge>("edge"), field<&T::period_fs>("period_fs"));
};
template <>
struct Describe<qj_io::sdc::SdcClockUncertaintyV1> {
  using T = qj_io::sdc::SdcClockUncertaintyV1;
  static constexpr auto json =
      record<T>("SdcClockUncertaintyV1", field<&T::clock>("clock"), field<&T::uncertainty_fs>("uncertainty_fs"));
};
template <>
struct Describe<qj_io::sdc::SdcClockTransitionV1> {
  using T = qj_io::sdc::SdcClockTransitionV1;
  static constexpr auto json =
      record<T>("SdcClockTransitionV1", field<&T::clock>("clock"), field<&T::transition_fs>("transition_fs"));
};
template <>
struct Describe<qj_io::sdc::SdcWholeInterfaceDelayV1> {
  using T = qj_io::sdc::SdcWholeInterfaceDelayV1;
  static constexpr auto json = record<T>("SdcWholeInterfaceDelayV1", field<&T::direction>("direction"),
                                         field<&T::clock>("clock"), field<&T::delay_fs>("delay_fs"));
};
template <>
struct Describe<qj_io::sdc::path::MaxDelay> {
  using T = qj_io::sdc::path::MaxDelay;
  static constexpr auto json = record<T>("MaxDelay", field<&T::delay_fs>("delay_fs"));
};
template <>
struct Describe<qj_io::sdc::path::MinDelay> {
  using T = qj_io::sdc::path::MinDelay;
  static constexpr auto json = record<T>("MinDelay", field<&T::delay_fs>("delay_fs"));
};
template <>
struct Describe<qj_io::sdc::path::MulticycleSetup> {
  using T = qj_io::sdc::path::MulticycleSetup;
  static constexpr auto json = record<T>("MulticycleSetup", field<&T::cycles>("cycles"));
};
template <>
struct Describe<qj_io::sdc::path::MulticycleHold> {
  using T = qj_io::sdc::path::MulticycleHold;
  static constexpr auto json = record<T>("MulticycleHold", field<&T::cycles>("cycles"));
};
template <>
struct Describe<qj_io::sdc::SdcWholeInterfacePathConstraintV1> {
  static constexpr auto json = internal<qj_io::sdc::SdcWholeInterfacePathConstraintV1>(
      "SdcWholeInterfacePathConstraintV1", "kind", unit("false_path"),
      alt<qj_io::sdc::path::MaxDelay>("max_delay", "MaxDelay"),
      alt<qj_io::sdc::path::MinDelay>("min_delay", "MinDelay"),
      alt<qj_io::sdc::path::MulticycleSetup>("multicycle_setup", "MulticycleSetup"),
      alt<qj_io::sdc::path::MulticycleHold>("multicycle_hold", "MulticycleHold"));
};
template <>
struct Describe<qj_io::sdc::SdcConstraintSetV1> {
  using T = qj_io::sdc::SdcConstraintSetV1;
  static constexpr auto json =
      record<T>("SdcConstraintSetV1", field<&T::schema>("schema"), field<&T::subset_id>("subset_id"),
                field<&T::clocks>("clocks"), field<&T::clock_uncertainties>("clock_uncertainties"),
                field<&T::clock_transitions>("clock_transitions").defaulted().omit_empty(),
                field<&T::whole_interface_delays>("whole_interface_delays"),
                field<&T::whole_interface_paths>("whole_interface_paths").defaulted().omit_empty());
};
template <>
struct Describe<qj_io::sdc::SdcResolvedPortBitV1> {
  using T = qj_io::sdc::SdcResolvedPortBitV1;
  static constexpr auto json =
      record<T>("SdcResolvedPortBitV1", field<&T::stable_id>("stable_id"), field<&T::port>("port"),
                field<&T::bit_index>("bit_index"), field<&T::direction>("direction"), field<&T::net_id>("net_id"));
};

}  // namespace quor_json
