// The constraint set's own checks, its error texts, its JSON form and its
// identity function.
#include <set>

#include "base/hash/sha256.hpp"
#include "qj/qj_io/sdc/sdc.hpp"

namespace qj_io::sdc {

namespace {
using K = SdcSubsetErrorKind;
}

std::string SdcSubsetError::display() const {
  const std::string n = std::to_string(line);
  switch (kind) {
    case K::EmptyInput:
      return "SDC subset input is empty";
    case K::InputTooLarge:
      return "SDC subset input exceeds 1048576 bytes";
    case K::InvalidUtf8:
      return "SDC subset input is not valid UTF-8";
    case K::NulByte:
      return "SDC subset input contains a NUL byte";
    case K::TooManyLines:
      return "SDC subset input exceeds 4096 lines";
    case K::Unsupported:
      return "SDC subset line " + n + " uses unsupported syntax: " + text;
    case K::InvalidIdentifier:
      return "SDC subset line " + n + " contains invalid identifier `" + text + "`";
    case K::InvalidTime:
      return "SDC subset line " + n + " contains invalid nanosecond value `" + text + "`";
    case K::DuplicateClock:
      return "SDC subset defines duplicate clock `" + text + "`";
    case K::UnknownClock:
      return "SDC subset references unknown clock `" + text + "`";
    case K::CountExceeded:
      return "SDC subset exceeds the bounded clock or constraint count";
    case K::SchemaMismatch:
      return "SDC constraint set schema or subset identity is invalid";
    case K::ZeroTime:
      return "SDC constraint set contains a zero time value";
    case K::RoundTripChanged:
      return "SDC canonical round-trip changed the typed constraint set";
    case K::InvalidNetlist:
      return "SDC LogicNetlist snapshot is invalid: " + text;
    case K::MissingClockPort:
      return "SDC clock `" + text + "` references missing port `" + port + "`";
    case K::ClockPortNotInput:
      return "SDC clock `" + text + "` port `" + port + "` is not an input";
    case K::ClockPortNotScalar:
      return "SDC clock `" + text + "` port `" + port + "` is not one scalar net bit";
    case K::DesignTooLarge:
      return "SDC design snapshot exceeds 262144 port bits";
    case K::EmptySelector:
      return "SDC whole-interface selector resolved to zero " + std::string(direction) + " bits";
    case K::TooManyObjectReferences:
      return "SDC resolved binding exceeds 1048576 object references";
    case K::TooManyClonedStringBytes:
      return "SDC resolved binding exceeds 16777216 retained cloned-string bytes";
    case K::ResultTooLarge:
      return "SDC resolved binding canonical result exceeds 67108864 bytes";
    case K::SerializationFailed:
      return "SDC resolved binding serialization failed: " + text;
  }
  return {};
}

bool is_sdc_identifier(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdentifierBytes) return false;
  for (char ch : text) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                    ch == '-' || ch == '.' || ch == '/';
    if (!ok) return false;
  }
  return true;
}

SdcResult<void> validate_stored_identifier(std::string_view text) {
  if (!is_sdc_identifier(text)) return std::unexpected(SdcSubsetError::at(K::InvalidIdentifier, 0, text));
  return {};
}

namespace {

template <class Entry, class Time>
SdcResult<void> check_references(const std::vector<Entry>& entries, Time time, const std::set<std::string_view>& known) {
  for (const auto& e : entries) {
    if (auto v = validate_stored_identifier(e.clock); !v) return v;
    if (e.*time == 0) return std::unexpected(SdcSubsetError::of(K::ZeroTime));
    if (!known.contains(e.clock)) return std::unexpected(SdcSubsetError::named(K::UnknownClock, e.clock));
  }
  return {};
}

}  // namespace

SdcResult<void> validate_constraint_set(const SdcConstraintSetV1& set) {
  if (set.schema != kConstraintSetSchema || set.subset_id != kSubsetId)
    return std::unexpected(SdcSubsetError::of(K::SchemaMismatch));
  // Each list is far below 2^62 entries, so the sum cannot wrap.
  const std::size_t entries = set.clock_uncertainties.size() + set.clock_transitions.size() +
                              set.whole_interface_delays.size() + set.whole_interface_paths.size();
  if (set.clocks.empty() || set.clocks.size() > kMaxClocks || entries > kMaxConstraints)
    return std::unexpected(SdcSubsetError::of(K::CountExceeded));
  std::set<std::string_view> known;
  for (const auto& c : set.clocks) {
    if (auto v = validate_stored_identifier(c.name); !v) return v;
    if (auto v = validate_stored_identifier(c.port); !v) return v;
    if (c.port_bit_index != 0 || c.period_fs == 0) return std::unexpected(SdcSubsetError::of(K::ZeroTime));
    if (!known.insert(c.name).second) return std::unexpected(SdcSubsetError::named(K::DuplicateClock, c.name));
  }
  if (auto v = check_references(set.clock_uncertainties, &SdcClockUncertaintyV1::uncertainty_fs, known); !v) return v;
  if (auto v = check_references(set.clock_transitions, &SdcClockTransitionV1::transition_fs, known); !v) return v;
  if (auto v = check_references(set.whole_interface_delays, &SdcWholeInterfaceDelayV1::delay_fs, known); !v) return v;
  for (const auto& p : set.whole_interface_paths) {
    bool ok = std::visit(
        [](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, path::FalsePath>) {
            return true;
          } else if constexpr (std::is_same_v<V, path::MaxDelay> || std::is_same_v<V, path::MinDelay>) {
            return v.delay_fs != 0;
          } else {
            return v.cycles >= 1 && v.cycles <= kMaxMulticycles;
          }
        },
        p);
    if (!ok) return std::unexpected(SdcSubsetError::of(K::ZeroTime));
  }
  return {};
}

std::string sdc_subset_sha256(std::string_view bytes) { return quor_base::hash::sha256_hex(bytes); }

quor_json::Result<SdcConstraintSetV1> SdcConstraintSetV1::read_json(quor_base::ByteView bytes) {
  return quor_json::read<SdcConstraintSetV1>(bytes);
}

std::string SdcConstraintSetV1::write_json() const { return quor_json::to_compact(*this); }

}  // namespace qj_io::sdc
