// The document validator and the summary checks: a model is accepted only
// when it is well formed within its limits and agrees with the counts,
// properties and name of the summary it travels with. Answers only.
#include "qj/qj_io/oasis_semantics/model.hpp"

namespace qj_io::oasis_semantics {
namespace {

using U = std::uint64_t;

bool printable_without_space(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

bool is(const PropertyMap& p, std::string_view key, std::string_view value) {
  auto it = p.find(std::string(key));
  return it != p.end() && it->second == value;
}

bool one_of(const PropertyMap& p, std::string_view key, std::initializer_list<std::string_view> values) {
  auto it = p.find(std::string(key));
  if (it == p.end()) return false;
  for (auto v : values) {
    if (it->second == v) return true;
  }
  return false;
}

U count_of(const CountMap& c, std::string_view key) {
  auto it = c.find(std::string(key));
  return it == c.end() ? 0 : it->second;
}

bool valid_sample_text(std::string_view v) {
  return !v.empty() && v.size() - 1 <= 4194366 && printable_without_space(v);
}

bool add_expansion(OasisSemanticInventoryV1& tally, const std::optional<OasisRepetitionV1>& r) {
  if (!r) return true;
  const auto* irr = std::get_if<repetition::Irregular>(&*r);
  if (irr == nullptr) return true;
  U next = 0;
  if (__builtin_add_overflow(tally.expansion_count, irr->offsets.size(), &next)) return false;
  tally.expansion_count = next;
  return next <= kMaxExpandedEntries;
}

bool bump(U& c) {
  if (c == UINT64_MAX) return false;
  ++c;
  return true;
}

bool is_integer(const OasisRealV1& r, std::initializer_list<U> values) {
  const auto* i = std::get_if<real::Integer>(&r);
  if (i == nullptr || i->encoding_type != 0 || i->negative) return false;
  for (U v : values) {
    if (i->value == v) return true;
  }
  return false;
}

}  // namespace

bool validate_oasis_summary_v1(const std::optional<std::string>& name, const CountMap& counts,
                               const PropertyMap& p, bool semantics) {
  if (!is(p, "magic", "present") || !is(p, "version", "1.0") || !is(p, "end_record", "present") ||
      !is(p, "decompression", "not_performed") || !is(p, "format_validation", "not_performed") ||
      !is(p, "drc", "not_performed") || !is(p, "signoff", "not_performed") ||
      !is(p, "write_export", "not_supported") || !is(p, "vendor_extensions", "not_interpreted"))
    return false;
  if (!is(p, "subset", semantics ? "bounded_record_inventory_and_semantics" : "bounded_record_inventory") ||
      !is(p, "semantic_record_bodies", semantics ? "decoded_bounded_subset" : "framed_for_inventory_only") ||
      !is(p, "placement_semantics", semantics ? "exact_bounded" : "not_interpreted") ||
      !is(p, "text_semantics", semantics ? "exact_bounded" : "not_interpreted") ||
      !is(p, "geometry_semantics", semantics ? "exact_bounded" : "not_interpreted"))
    return false;
  if (!one_of(p, "table_offsets", {"end", "start"})) return false;
  if (!one_of(p, "end_validation_scheme", {"checksum32_unchecked", "crc32_unchecked", "none"})) return false;
  if (!one_of(p, "record_framing", {"partial", "complete"}) || !one_of(p, "inventory_coverage", {"partial", "complete"}))
    return false;
  auto unit = p.find("unit");
  if (unit == p.end() || unit->second.empty() || unit->second.size() > 128 ||
      unit->second.find('\0') != std::string::npos)
    return false;
  for (const auto& [_, v] : counts) {
    if (v > 1000000) return false;
  }
  if (name && (name->empty() || name->size() > 65536 || !printable_without_space(*name))) return false;
  auto sample = p.find("cell_inventory_sample");
  return sample == p.end() || valid_sample_text(sample->second);
}

std::optional<U> oasis_retained_string_bytes_v1(const OasisSemanticModelV1& model,
                                                const std::optional<std::string>& name, const CountMap& counts,
                                                const PropertyMap& properties) {
  U total = 23;
  bool ok = true;
  auto add = [&](U n) {
    if (!ok) return;
    if (__builtin_add_overflow(total, n, &total) || total > kMaxRetainedBytes) ok = false;
  };
  if (name) {
    if (name->size() > 16777193) return std::nullopt;
    add(name->size());
  }
  for (const auto& [k, _] : counts) add(k.size());
  for (const auto& [k, v] : properties) {
    add(k.size());
    add(v.size());
  }
  add(model.schema.size());
  for (const auto& d : model.diagnostics) {
    add(d.code.size());
    add(d.message.size());
  }
  auto real_bits = [&](const OasisRealV1& r) {
    if (const auto* b = std::get_if<real::Binary64>(&r)) add(b->bits.size());
  };
  for (const auto& c : model.cells) {
    if (c.reference.name) add(c.reference.name->size());
    for (const auto& p : c.placements) {
      if (p.cell_reference.name) add(p.cell_reference.name->size());
      real_bits(p.magnification);
      real_bits(p.angle_degrees);
    }
    for (const auto& t : c.texts) {
      if (t.text_string.text) add(t.text_string.text->size());
    }
    if (!ok) return std::nullopt;
  }
  if (!ok) return std::nullopt;
  return total;
}

std::expected<std::optional<std::string>, std::monostate> semantic_cell_sample(const std::vector<OasisCellV1>& cells) {
  if (cells.empty()) return std::optional<std::string>{};
  const std::size_t n = std::min<std::size_t>(cells.size(), 64);
  std::vector<std::string> entries;
  entries.reserve(n);
  U length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r = cells[i].reference;
    if (r.name) {
      entries.push_back(*r.name);
    } else if (r.reference_number) {
      entries.push_back("#" + std::to_string(*r.reference_number));
    } else {
      return std::unexpected(std::monostate{});
    }
    if (__builtin_add_overflow(length, entries.back().size() + (i > 0 ? 1 : 0), &length))
      return std::unexpected(std::monostate{});
  }
  std::string sample;
  sample.reserve(length);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) sample += ',';
    sample += entries[i];
  }
  return std::optional<std::string>(std::move(sample));
}

std::optional<U> validate_oasis_semantic_dto_v1(const OasisSemanticModelV1& m, U input_length,
                                                const std::optional<std::string>& summary_name,
                                                const CountMap& counts, const PropertyMap& properties) {
  // Document rules.
  if (m.schema != kModelSchema) return std::nullopt;
  if (m.records_decoded > m.limits.max_records) return std::nullopt;
  if (!(m.limits == OasisSemanticLimitsV1{}) || m.cells.size() > kMaxCells) return std::nullopt;
  if (m.complete != m.diagnostics.empty()) return std::nullopt;
  for (const auto& d : m.diagnostics) {
    if (d.byte_offset >= input_length) return std::nullopt;
    if (d.code.empty() || d.code.size() > 128) return std::nullopt;
    for (char ch : d.code) {
      if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-')) return std::nullopt;
    }
    if (d.message.empty() || d.message.size() > 4096 || d.message.find('\0') != std::string::npos) return std::nullopt;
  }
  if (!validate_oasis_summary_v1(summary_name, counts, properties, true)) return std::nullopt;

  // Cell rules.
  OasisSemanticInventoryV1 tally;
  for (const auto& cell : m.cells) {
    if (!valid_oasis_reference(cell.reference) || cell.byte_offset >= input_length) return std::nullopt;
    for (const auto& p : cell.placements) {
      if (p.byte_offset >= input_length || (p.record_id != 17 && p.record_id != 18) ||
          !valid_oasis_reference(p.cell_reference))
        return std::nullopt;
      if (!validate_oasis_repetition_v1(p.repetition, m.limits)) return std::nullopt;
      if (!valid_oasis_real(p.magnification) || !valid_oasis_real(p.angle_degrees)) return std::nullopt;
      if (p.record_id == 17 && (!is_integer(p.magnification, {1}) || !is_integer(p.angle_degrees, {0, 90, 180, 270})))
        return std::nullopt;
      if (!add_expansion(tally, p.repetition)) return std::nullopt;
      if (!bump(tally.placement_count)) return std::nullopt;
      if (p.record_id == 18 && !bump(tally.transform_placement_count)) return std::nullopt;
    }
    for (const auto& t : cell.texts) {
      if (t.record_id != 19 || t.byte_offset >= input_length || t.layer > kMaxExactJsonInteger ||
          t.text_type > kMaxExactJsonInteger || !valid_oasis_text_reference(t.text_string))
        return std::nullopt;
      if (!validate_oasis_repetition_v1(t.repetition, m.limits) || !add_expansion(tally, t.repetition))
        return std::nullopt;
      if (!bump(tally.text_count)) return std::nullopt;
    }
    for (const auto& g : cell.geometries) {
      if (!valid_oasis_geometry(g, input_length, m.limits, tally)) return std::nullopt;
    }
  }
  const auto geometries = tally.geometry_count();
  const auto elements = tally.element_count();
  if (!geometries || !elements || *elements > kMaxElements) return std::nullopt;
  if (m.text_count ? *m.text_count != tally.text_count : tally.text_count != 0) return std::nullopt;

  // Summary rules.
  const std::pair<std::string_view, U> rows[] = {
      {"cell_definition_count", m.cells.size()},
      {"placement_record_count", tally.placement_count},
      {"placement_transform_record_count", tally.transform_placement_count},
      {"text_record_count", tally.text_count},
      {"geometry_record_count", *geometries},
      {"rectangle_record_count", tally.rectangle_count},
      {"polygon_record_count", tally.polygon_count},
      {"path_record_count", tally.path_count},
      {"trapezoid_record_count", tally.trapezoid_count},
      {"ctrapezoid_record_count", tally.ctrapezoid_count},
      {"circle_record_count", tally.circle_count},
  };
  for (const auto& [key, model_number] : rows) {
    const U c = count_of(counts, key);
    if (m.complete ? c != model_number : c < model_number) return std::nullopt;
  }
  const U b = count_of(counts, "body_record_count");
  const U f = count_of(counts, "framed_body_record_count");
  if (f > b || (m.complete ? b != m.records_decoded : b < m.records_decoded)) return std::nullopt;
  if (is(properties, "record_framing", "complete") && b != f) return std::nullopt;
  auto framed = counts.find("framed_record_count");
  if (f >= UINT64_MAX - 1) {
    if (framed != counts.end()) return std::nullopt;
  } else if (framed == counts.end() || framed->second != f + 2) {
    return std::nullopt;
  }
  auto tables = counts.find("name_table_offset_count");
  if (tables == counts.end() || tables->second > 6) return std::nullopt;
  const U a = count_of(counts, "xy_absolute_record_count"), r = count_of(counts, "xy_relative_record_count");
  const std::string_view mode = a == 0 && r == 0 ? "not_observed" : a == 0 ? "relative_only" : r == 0 ? "absolute_only" : "mixed";
  if (!is(properties, "coordinate_mode", mode)) return std::nullopt;

  // Name, sample and retained strings.
  const std::string* first_name = nullptr;
  for (const auto& cell : m.cells) {
    if (cell.reference.name) {
      first_name = &*cell.reference.name;
      break;
    }
  }
  if (!summary_name) {
    if (first_name != nullptr) return std::nullopt;
  } else if (m.complete) {
    if (first_name == nullptr || *first_name != *summary_name) return std::nullopt;
  } else {
    if (summary_name->empty() || summary_name->size() > 65536 || !printable_without_space(*summary_name))
      return std::nullopt;
    if (first_name != nullptr && *first_name != *summary_name) return std::nullopt;
  }
  auto sample = semantic_cell_sample(m.cells);
  if (!sample) return std::nullopt;
  auto v = properties.find("cell_inventory_sample");
  if (v == properties.end()) {
    if (*sample) return std::nullopt;
  } else if (m.complete) {
    if (!*sample || v->second != **sample) return std::nullopt;
  } else if (!*sample) {
    if (!valid_sample_text(v->second)) return std::nullopt;
  } else if (v->second != **sample && !v->second.starts_with(**sample + ",")) {
    return std::nullopt;
  }
  return oasis_retained_string_bytes_v1(m, summary_name, counts, properties);
}

}  // namespace qj_io::oasis_semantics
