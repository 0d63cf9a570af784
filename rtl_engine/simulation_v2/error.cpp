#include "rtl_engine/simulation_v2/error.hpp"

#include <new>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"

namespace quor_rtl_engine::simulation_v2 {

using E = RtlSimulationV2Error;

E E::unsupported(std::string text) {
  E e;
  e.kind = Kind::Unsupported;
  e.text = std::move(text);
  return e;
}
E E::resource_limit(std::string_view name, std::uint64_t observed, std::uint64_t maximum) {
  E e;
  e.kind = Kind::ResourceLimit;
  e.text = name;
  e.observed = observed;
  e.maximum = maximum;
  return e;
}
E E::overflow(std::string_view name) {
  E e;
  e.kind = Kind::ArithmeticOverflow;
  e.text = name;
  return e;
}
E E::allocation(std::string_view name) {
  E e;
  e.kind = Kind::Allocation;
  e.text = name;
  return e;
}
E E::invalid_receipt(std::string_view reason) {
  E e;
  e.kind = Kind::InvalidReceipt;
  e.text = reason;
  return e;
}
E E::synthesis(synth::SynthError s) {
  E e;
  e.kind = Kind::Synthesis;
  e.cause = std::move(s);
  return e;
}
E E::netlist(quor_eda_artifacts::LogicNetlistError n) {
  E e;
  e.kind = Kind::Netlist;
  e.cause = std::move(n);
  return e;
}
E E::json(std::string text) {
  E e;
  e.kind = Kind::Json;
  e.text = std::move(text);
  return e;
}

std::string E::message() const {
  switch (kind) {
    case Kind::InvalidRequest:
      return "RTL simulation v2 request is invalid: " + text;
    case Kind::Unsupported:
      return "RTL simulation v2 subset does not support: " + text;
    case Kind::ResourceLimit:
      return "RTL simulation v2 resource limit exceeded for " + text + ": observed " + std::to_string(observed) +
             ", maximum " + std::to_string(maximum);
    case Kind::ArithmeticOverflow:
      return "RTL simulation v2 arithmetic overflow while computing " + text;
    case Kind::Allocation:
      return "RTL simulation v2 allocation failed for " + text;
    case Kind::InvalidReceipt:
      return "RTL simulation v2 receipt is invalid: " + text;
    case Kind::Synthesis:
      if (const auto* s = std::get_if<synth::SynthError>(&cause)) return s->text();
      return {};
    case Kind::Netlist:
      if (const auto* n = std::get_if<quor_eda_artifacts::LogicNetlistError>(&cause))
        return "RTL simulation v2 netlist is invalid: " + n->message();
      return "RTL simulation v2 netlist is invalid: ";
    case Kind::Json:
      return "RTL simulation v2 JSON serialization failed: " + text;
  }
  return {};
}

E invalid(std::string_view text) {
  E e;
  e.kind = E::Kind::InvalidRequest;
  e.text = text;
  return e;
}

SimResult<ValueList> filled_values(std::uint64_t count, RtlLogicValueV2 fill, std::string_view name) {
  ValueList v;
  if (count == 0) return v;
  if (count > v.max_size()) return std::unexpected(E::allocation(name));
  try {
    v.assign(static_cast<std::size_t>(count), fill);
  } catch (const std::bad_alloc&) {
    return std::unexpected(E::allocation(name));
  } catch (const std::length_error&) {
    return std::unexpected(E::allocation(name));
  }
  return v;
}

std::string sha256_hex(std::string_view bytes) { return quor_base::hash::sha256_hex(bytes); }

SimStatus validate_signal_name(std::string_view name) {
  auto bad = [] { return std::unexpected(invalid("signal names must be nonempty bounded text")); };
  if (name.empty() || name.size() > kMaxSignalNameBytes) return bad();
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) return bad();
    // U+0080..U+009F are encoded C2 80..C2 9F.
    if (c == 0xc2 && i + 1 < name.size()) {
      const auto n = static_cast<unsigned char>(name[i + 1]);
      if (n >= 0x80 && n <= 0x9f) return bad();
    }
  }
  return {};
}

char value_letter(RtlLogicValueV2 v) {
  switch (v) {
    case RtlLogicValueV2::Zero:
      return '0';
    case RtlLogicValueV2::One:
      return '1';
    case RtlLogicValueV2::X:
      return 'X';
    case RtlLogicValueV2::Z:
      return 'Z';
  }
  return 'X';
}

quor_json::Result<RtlSimulationRequestV2> read_request(quor_base::ByteView bytes) {
  return quor_json::read<RtlSimulationRequestV2>(bytes);
}
std::string request_compact_json(const RtlSimulationRequestV2& request) { return quor_json::to_compact(request); }

}  // namespace quor_rtl_engine::simulation_v2
