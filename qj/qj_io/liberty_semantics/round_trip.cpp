#include "qj/qj_io/liberty_semantics/round_trip.hpp"

#include <vector>

#include "base/text/text.hpp"
#include "qj/qj_io/liberty_semantics/parser.hpp"
#include "qj/qj_io/liberty_semantics/validation.hpp"
#include "qj/qj_io/liberty_semantics/writer.hpp"

namespace qj_io::liberty_semantics {
namespace {

using Err = LibertySemanticError;

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

Err at(std::string message, std::uint64_t index) { return Err::parse(std::move(message), index); }

LibertyResult<std::string> capacitance_call(std::string_view line, std::uint64_t index) {
  constexpr std::string_view kPrefix = "capacitive_load_unit(";
  if (!starts(line, kPrefix) || line.size() < kPrefix.size() + 2 || !ends(line, ");")) {
    return std::unexpected(at("malformed canonical call", index));
  }
  std::string_view inner = line.substr(kPrefix.size(), line.size() - kPrefix.size() - 2);
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (;;) {
    const auto comma = inner.find(',', begin);
    const auto end = comma == std::string_view::npos ? inner.size() : comma;
    pieces.push_back(trim_white_space(inner.substr(begin, end - begin)));
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  if (pieces.size() != 2 || pieces[0] != "1") return std::unexpected(at("invalid canonical capacitance unit", index));
  return "1" + std::string(pieces[1]);
}

LibertyResult<void> table_header(std::string_view line, std::uint64_t index) {
  const auto open = line.find('(');
  if (open == std::string_view::npos || line.size() < open + 1 + 3 || !ends(line, ") {")) {
    return std::unexpected(at("malformed canonical timing table", index));
  }
  std::string_view shape = line.substr(open + 1, line.size() - open - 1 - 3);
  if (shape != "scalar" && shape != "explicit_1d") {
    return std::unexpected(at("unsupported canonical timing table shape", index));
  }
  return {};
}

enum class Group : std::uint8_t { Library, Cell, Pin, Timing, Table };

template <class T>
bool add(std::uint64_t& total, T n) {
  return !__builtin_add_overflow(total, static_cast<std::uint64_t>(n), &total);
}

}  // namespace

LibertyResult<std::string> canonical_group_name(std::string_view line, std::string_view keyword, std::uint64_t index) {
  if (!starts(line, keyword) || line.size() < keyword.size() + 1 + 3 || line[keyword.size()] != '(' ||
      !ends(line, ") {")) {
    return std::unexpected(at("malformed canonical group header", index));
  }
  std::string_view name = line.substr(keyword.size() + 1, line.size() - keyword.size() - 1 - 3);
  if (!is_liberty_identifier(name)) return std::unexpected(at("invalid canonical group name", index));
  return std::string(name);
}

LibertyResult<std::string> canonical_quoted_attribute(std::string_view line, std::string_view key,
                                                      std::uint64_t index) {
  const std::size_t head = key.size() + 4;  // key, " : " and the opening quote
  if (!starts(line, key) || line.substr(key.size(), 4) != " : \"" || line.size() < head + 2 || !ends(line, "\";")) {
    return std::unexpected(at("malformed canonical quoted attribute", index));
  }
  std::string_view inner = line.substr(head, line.size() - head - 2);
  if (inner.find('"') != std::string_view::npos) {
    return std::unexpected(at("malformed canonical quoted attribute", index));
  }
  return std::string(inner);
}

LibertyResult<void> canonical_plain_attribute(std::string_view line, std::uint64_t index) {
  if (line.find(" : ") == std::string_view::npos || !ends(line, ";")) {
    return std::unexpected(at("malformed canonical attribute", index));
  }
  return {};
}

LibertyResult<std::uint64_t> canonical_decimal_call_len(std::string_view line, std::string_view keyword,
                                                        std::uint64_t index) {
  const std::size_t head = keyword.size() + 2;  // keyword, "(" and the opening quote
  if (!starts(line, keyword) || line.substr(keyword.size(), 2) != "(\"" || line.size() < head + 3 ||
      !ends(line, "\");")) {
    return std::unexpected(at("malformed canonical decimal call", index));
  }
  auto list = parse_decimal_list(line.substr(head, line.size() - head - 3), index, keyword);
  if (!list) return std::unexpected(std::move(list.error()));
  return static_cast<std::uint64_t>(list->size());
}

LibertyResult<LibertyAggregateInventoryV1> read_canonical_inventory(std::string_view text) {
  LibertyAggregateInventoryV1 inv;
  std::vector<Group> stack;
  bool closed = false;
  std::uint64_t index = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lf = text.find('\n', pos);
    std::string_view raw = lf == std::string_view::npos ? text.substr(pos) : text.substr(pos, lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (lf != std::string_view::npos && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::uint64_t i = index++;
    const std::string_view line = trim_white_space(raw);
    if (line.empty() || closed) return std::unexpected(at("invalid canonical inventory line", i));
    if (line == "}") {
      if (stack.empty()) return std::unexpected(at("unexpected canonical group terminator", i));
      if (stack.back() == Group::Library) closed = true;
      stack.pop_back();
      continue;
    }
    if (stack.empty()) {
      auto name = canonical_group_name(line, "library", i);
      if (!name) return std::unexpected(std::move(name.error()));
      inv.library_name = std::move(*name);
      stack.push_back(Group::Library);
      continue;
    }
    switch (stack.back()) {
      case Group::Library:
        if (starts(line, "time_unit : ")) {
          auto v = canonical_quoted_attribute(line, "time_unit", i);
          if (!v) return std::unexpected(std::move(v.error()));
          inv.time_unit = std::move(*v);
        } else if (starts(line, "capacitive_load_unit(")) {
          auto v = capacitance_call(line, i);
          if (!v) return std::unexpected(std::move(v.error()));
          inv.capacitance_unit = std::move(*v);
        } else if (starts(line, "leakage_power_unit : ")) {
          auto v = canonical_quoted_attribute(line, "leakage_power_unit", i);
          if (!v) return std::unexpected(std::move(v.error()));
          inv.leakage_power_unit = std::move(*v);
        } else if (starts(line, "cell(")) {
          auto v = canonical_group_name(line, "cell", i);
          if (!v) return std::unexpected(std::move(v.error()));
          ++inv.cell_count;
          stack.push_back(Group::Cell);
        } else {
          return std::unexpected(at("unsupported canonical library line", i));
        }
        break;
      case Group::Cell:
        if (starts(line, "area : ") || starts(line, "cell_leakage_power : ")) {
          if (auto r = canonical_plain_attribute(line, i); !r) return std::unexpected(std::move(r.error()));
        } else if (starts(line, "pin(")) {
          auto v = canonical_group_name(line, "pin", i);
          if (!v) return std::unexpected(std::move(v.error()));
          ++inv.pin_count;
          stack.push_back(Group::Pin);
        } else {
          return std::unexpected(at("unsupported canonical cell line", i));
        }
        break;
      case Group::Pin:
        if (starts(line, "direction : ") || starts(line, "capacitance : ")) {
          if (auto r = canonical_plain_attribute(line, i); !r) return std::unexpected(std::move(r.error()));
        } else if (line == "timing() {") {
          ++inv.timing_arc_count;
          stack.push_back(Group::Timing);
        } else if (starts(line, "function : ")) {
          auto v = canonical_quoted_attribute(line, "function", i);
          if (!v) return std::unexpected(std::move(v.error()));
          ++inv.function_count;
        } else {
          return std::unexpected(at("unsupported canonical pin line", i));
        }
        break;
      case Group::Timing:
        if (starts(line, "related_pin : ")) {
          auto v = canonical_quoted_attribute(line, "related_pin", i);
          if (!v) return std::unexpected(std::move(v.error()));
        } else if (starts(line, "timing_type : ")) {
          if (auto r = canonical_plain_attribute(line, i); !r) return std::unexpected(std::move(r.error()));
        } else if (starts(line, "cell_rise(") || starts(line, "cell_fall(") || starts(line, "rise_constraint(") ||
                   starts(line, "fall_constraint(")) {
          if (auto r = table_header(line, i); !r) return std::unexpected(std::move(r.error()));
          ++inv.timing_table_count;
          stack.push_back(Group::Table);
        } else {
          return std::unexpected(at("unsupported canonical timing line", i));
        }
        break;
      case Group::Table:
        if (starts(line, "index_1(")) {
          auto n = canonical_decimal_call_len(line, "index_1", i);
          if (!n) return std::unexpected(std::move(n.error()));
        } else if (starts(line, "values(")) {
          auto n = canonical_decimal_call_len(line, "values", i);
          if (!n) return std::unexpected(std::move(n.error()));
          inv.timing_table_point_count += *n;
        } else {
          return std::unexpected(at("unsupported canonical table line", i));
        }
        break;
    }
  }
  if (!closed || !stack.empty()) return std::unexpected(at("canonical inventory is structurally incomplete", 0));
  return inv;
}

LibertyAggregateInventoryV1 model_inventory(const LibertySemanticModelV1& m) {
  LibertyAggregateInventoryV1 inv;
  inv.library_name = m.library_name;
  inv.time_unit = std::string(time_unit_text(m.time_unit));
  inv.capacitance_unit = "1" + std::string(capacitance_unit_text(m.capacitance_unit));
  inv.leakage_power_unit = std::string(leakage_power_unit_text(m.leakage_power_unit));
  // A valid model is far below any overflow: its totals are bounded.
  if (auto n = liberty_model_counts(m)) {
    inv.cell_count = n->cells;
    inv.pin_count = n->pins;
    inv.function_count = n->functions;
    inv.timing_arc_count = n->timing_arcs;
    inv.timing_table_count = n->timing_tables;
    inv.timing_table_point_count = n->timing_table_points;
  }
  return inv;
}

std::optional<LibertyModelCounts> liberty_model_counts(const LibertySemanticModelV1& m) {
  LibertyModelCounts n;
  n.cells = m.cells.size();
  for (const auto& cell : m.cells) {
    if (!add(n.pins, cell.pins.size())) return std::nullopt;
    for (const auto& pin : cell.pins) {
      if (pin.function && !add(n.functions, 1)) return std::nullopt;
      if (!add(n.timing_arcs, pin.timing_arcs.size())) return std::nullopt;
      for (const auto& arc : pin.timing_arcs) {
        for (const auto* t : {&arc.cell_rise, &arc.cell_fall, &arc.rise_constraint, &arc.fall_constraint}) {
          if (!*t) continue;
          if (!add(n.timing_tables, 1) || !add(n.timing_table_points, (*t)->values.size())) return std::nullopt;
        }
      }
    }
  }
  return n;
}

void LibertyAggregateInventoryV1::write_json(std::string& out) const {
  quor_json::StringSink sink;
  sink.out = std::move(out);
  quor_json::write_canonical(*this, sink);
  out = std::move(sink.out);
}

void LibertySemanticRoundTripV1::write_json(std::string& out) const {
  quor_json::StringSink sink;
  sink.out = std::move(out);
  quor_json::write_canonical(*this, sink);
  out = std::move(sink.out);
}

quor_json::Result<LibertySemanticRoundTripV1> LibertySemanticRoundTripV1::read_json(quor_base::ByteView text) {
  return quor_json::read<LibertySemanticRoundTripV1>(text);
}

quor_json::Result<std::optional<LibertySemanticRoundTripV1>> LibertySemanticRoundTripV1::read_optional_json(
    quor_base::ByteView text) {
  return quor_json::read<std::optional<LibertySemanticRoundTripV1>>(text);
}

LibertyResult<LibertySemanticCanonicalVerificationV1> verify_liberty_semantic_round_trip_v1(
    const LibertySemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  // The model is canonical from here on: writing and digesting it need not
  // validate it again.
  const auto text = std::make_optional(canonical_liberty_text(*canonical));
  auto reparsed = parse_liberty_semantic_subset_v1(*text);
  if (!reparsed) return std::unexpected(std::move(reparsed.error()));
  if (!LibertySemanticModelV1::equals(*reparsed, *canonical)) {
    return std::unexpected(Err::of(LibertySemanticErrorKind::CanonicalReparseMismatch));
  }
  if (!quor_base::text::valid_utf8(*text)) return std::unexpected(at("canonical inventory input is not UTF-8", 0));
  auto reread = read_canonical_inventory(*text);
  if (!reread) return std::unexpected(std::move(reread.error()));
  if (!(*reread == model_inventory(*canonical))) {
    return std::unexpected(Err::of(LibertySemanticErrorKind::AggregateReadbackMismatch));
  }
  LibertySemanticCanonicalVerificationV1 v;
  v.semantic_sha256 = canonical_model_sha256(*canonical);
  v.canonical_liberty_sha256 = sha256_hex(*text);
  v.canonical_byte_length = text->size();
  std::string inventory_json;
  reread->write_json(inventory_json);
  v.independent_readback_sha256 = sha256_hex(inventory_json);
  v.independently_verified = true;
  return v;
}

LibertyResult<LibertySemanticRoundTripV1> parse_and_verify_liberty_semantic_subset_v1(quor_base::ByteView bytes) {
  auto model = parse_liberty_semantic_subset_v1(bytes);
  if (!model) return std::unexpected(std::move(model.error()));
  auto v = verify_liberty_semantic_round_trip_v1(*model);
  if (!v) return std::unexpected(std::move(v.error()));
  LibertySemanticRoundTripV1 r;
  r.schema = std::string(kLibertyRoundTripSchema);
  r.subset_id = std::string(kLibertySubsetId);
  r.source_sha256 = sha256_hex(bytes);
  r.semantic_sha256 = std::move(v->semantic_sha256);
  r.canonical_liberty_sha256 = std::move(v->canonical_liberty_sha256);
  r.canonical_byte_length = v->canonical_byte_length;
  r.independent_readback_sha256 = std::move(v->independent_readback_sha256);
  r.independently_verified = v->independently_verified;
  r.model = std::move(*model);
  return r;
}

}  // namespace qj_io::liberty_semantics
