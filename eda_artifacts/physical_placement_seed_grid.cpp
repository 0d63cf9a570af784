// The center-out seed grid: input checks, the placement, derivation and
// verification by re-derivation.
#include "eda_artifacts/physical_placement_seed_grid.hpp"

#include <algorithm>
#include <numeric>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/detail/placement_grid.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPlacementSeedGridError;
using Kind = PhysicalPlacementSeedGridErrorKind;
using Doc = PhysicalSyntheticPlacementSeedGridV0;
using Input = PhysicalSyntheticPlacementSeedGridInputV0;
using Producer = PhysicalPlacementSeedGridProducerV0;
using quor_base::num::i128;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text)});
}

Kind grid_failure_kind(detail::GridFailure f) {
  switch (f) {
    case detail::GridFailure::InvalidSiteGeometry:
      return Kind::InvalidSiteGeometry;
    case detail::GridFailure::GridTooLarge:
      return Kind::GridTooLarge;
    case detail::GridFailure::ArithmeticOverflow:
      return Kind::ArithmeticOverflow;
  }
  return Kind::ArithmeticOverflow;
}

std::uint64_t area(const PhysicalSyntheticPlacementSeedInstanceV0& i) {
  return std::uint64_t{i.width_sites} * i.height_rows;
}

i128 abs128(i128 v) { return v < 0 ? -v : v; }

}  // namespace

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

namespace physical_placement_seed_grid {

std::expected<GridDimensions, Error> grid_dimensions(const Input& input) {
  auto g = detail::grid_dimensions(input);
  if (!g) return fail(grid_failure_kind(g.error()));
  return GridDimensions{g->site_count, g->columns, g->rows};
}

std::expected<void, Error> validate_inputs(const Input& input, const Producer& producer) {
  if (!detail::is_placement_identifier(producer.id)) return fail(Kind::InvalidField, "producer.id");
  if (!detail::is_placement_identifier(producer.version)) return fail(Kind::InvalidField, "producer.version");
  if (producer.algorithm_id != kPlacementSeedGridAlgorithmId ||
      producer.algorithm_version != kPlacementSeedGridAlgorithmVersion) {
    return fail(Kind::UnsupportedProducerAlgorithm);
  }
  const auto& core = input.core;
  if (!(core.x_min < core.x_max) || !(core.y_min < core.y_max) || !detail::rect_within_bound(core)) {
    return fail(Kind::InvalidCore);
  }
  if (!detail::length_in_bound(input.site_width_dbu) || !detail::length_in_bound(input.row_height_dbu)) {
    return fail(Kind::InvalidSiteGeometry);
  }
  const auto& instances = input.instances;
  if (instances.empty()) return fail(Kind::EmptyInstances);
  if (instances.size() > detail::kMaxPlacementInstances) return fail(Kind::TooManyInstances);
  for (const auto& i : instances) {
    if (!detail::is_placement_identifier(i.instance_id)) return fail(Kind::InvalidField, "instance_id");
    if (i.width_sites == 0 || i.height_rows == 0) return fail(Kind::InstanceDoesNotFit, i.instance_id);
  }
  for (std::size_t k = 1; k < instances.size(); ++k) {
    if (instances[k - 1].instance_id == instances[k].instance_id) {
      return fail(Kind::DuplicateInstanceId, instances[k].instance_id);
    }
    if (instances[k - 1].instance_id > instances[k].instance_id) return fail(Kind::InstancesNotSorted);
  }
  auto grid = grid_dimensions(input);
  if (!grid) return std::unexpected(std::move(grid.error()));
  std::uint64_t total = 0;
  for (const auto& i : instances) {
    if (i.width_sites > grid->columns || i.height_rows > grid->rows) {
      return fail(Kind::InstanceDoesNotFit, i.instance_id);
    }
    auto sum = quor_base::num::add(total, area(i));
    if (!sum) return fail(Kind::ArithmeticOverflow);
    total = *sum;
  }
  if (total > grid->site_count) return fail(Kind::InsufficientSites);
  return {};
}

std::expected<DbuRectV0, Error> enclosing_bounds(std::span<const PhysicalSyntheticPlacementSeedV0> seeds) {
  auto r = detail::enclosing(seeds);
  if (!r) return fail(Kind::EmptyInstances);
  return *r;
}

std::expected<Doc, Error> materialize(Input input, Producer producer) {
  auto grid = grid_dimensions(input);
  if (!grid) return std::unexpected(std::move(grid.error()));
  std::vector<std::uint8_t> occupied(grid->site_count, 0);

  const auto& instances = input.instances;
  std::vector<std::size_t> order(instances.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = instances[a];
    const auto& y = instances[b];
    if (area(x) != area(y)) return area(x) > area(y);
    if (x.height_rows != y.height_rows) return x.height_rows > y.height_rows;
    if (x.width_sites != y.width_sites) return x.width_sites > y.width_sites;
    return x.instance_id < y.instance_id;
  });

  const i128 sw = input.site_width_dbu;
  const i128 rh = input.row_height_dbu;
  const i128 cx = i128{input.core.x_min} - input.core.x_max;
  const i128 cy = i128{input.core.y_min} - input.core.y_max;
  std::vector<detail::CostTerm> column_cost(grid->columns), row_cost(grid->rows);
  std::uint64_t work = 0;
  std::uint64_t occupied_count = 0;
  std::uint64_t distance_total = 0;
  std::vector<PhysicalSyntheticPlacementSeedV0> seeds;
  seeds.reserve(instances.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const auto& inst = instances[order[rank]];
    const std::uint32_t w = inst.width_sites;
    const std::uint32_t h = inst.height_rows;
    // Twice the Manhattan distance from the footprint's center to the
    // core's, split into its column and row terms.
    for (std::uint32_t i = 0; i + w <= grid->columns; ++i) {
      column_cost[i] = static_cast<detail::CostTerm>(abs128((2 * i128{i} + w) * sw + cx));
    }
    for (std::uint32_t j = 0; j + h <= grid->rows; ++j) {
      row_cost[j] = static_cast<detail::CostTerm>(abs128((2 * i128{j} + h) * rh + cy));
    }
    auto spot = detail::place_on_grid(occupied, grid->columns, grid->rows, w, h, work, column_cost, row_cost);
    if (!spot) {
      switch (spot.error()) {
        case detail::ScanFailure::NotPlaceable:
          return fail(Kind::InstanceNotPlaceable, inst.instance_id);
        case detail::ScanFailure::WorkExceeded:
          return fail(Kind::SearchWorkExceeded);
        case detail::ScanFailure::Overflow:
          return fail(Kind::ArithmeticOverflow);
      }
    }
    auto occ = quor_base::num::add(occupied_count, area(inst));
    auto dist = quor_base::num::add(distance_total, spot->cost);
    if (!occ || !dist) return fail(Kind::ArithmeticOverflow);
    occupied_count = *occ;
    distance_total = *dist;
    if (rank > UINT32_MAX) return fail(Kind::ArithmeticOverflow);
    auto bounds = detail::footprint_bounds(input, spot->column, spot->row, w, h);
    if (!bounds) return fail(Kind::ArithmeticOverflow);
    seeds.push_back({inst.instance_id, static_cast<std::uint32_t>(rank), spot->column, spot->row, *bounds});
  }
  std::stable_sort(seeds.begin(), seeds.end(),
                   [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; });
  auto enclosing = enclosing_bounds(seeds);
  if (!enclosing) return std::unexpected(std::move(enclosing.error()));
  auto ppm = detail::utilization_ppm(occupied_count, std::uint64_t{grid->columns} * grid->rows);
  if (!ppm) return fail(Kind::ArithmeticOverflow);

  Doc doc;
  doc.schema = std::string(kPhysicalPlacementSeedGridSchemaV0);
  doc.producer = std::move(producer);
  doc.input = std::move(input);
  doc.grid_columns = grid->columns;
  doc.grid_rows = grid->rows;
  doc.placements = std::move(seeds);
  doc.occupied_site_count = occupied_count;
  doc.utilization_ppm = *ppm;
  doc.placement_bounds = *enclosing;
  doc.total_center_distance_x2_dbu = distance_total;
  doc.search_work_units = work;
  return doc;
}

}  // namespace physical_placement_seed_grid

std::expected<Doc, Error> Doc::derive(Input input, Producer producer) {
  std::stable_sort(input.instances.begin(), input.instances.end(),
                   [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; });
  if (auto v = physical_placement_seed_grid::validate_inputs(input, producer); !v) {
    return std::unexpected(std::move(v.error()));
  }
  auto doc = physical_placement_seed_grid::materialize(std::move(input), std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

std::expected<void, Error> Doc::validate() const {
  if (schema != kPhysicalPlacementSeedGridSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (auto v = physical_placement_seed_grid::validate_inputs(input, producer); !v) return v;
  auto again = physical_placement_seed_grid::materialize(input, producer);
  if (!again) return std::unexpected(std::move(again.error()));
  if (!(*again == *this)) return fail(Kind::DerivationMismatch);
  return {};
}

std::expected<std::string, Error> Doc::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  return quor_json::to_compact(*this);
}

std::expected<std::string, Error> Doc::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return quor_base::hash::sha256_hex(*bytes);
}

quor_json::Result<Doc> Doc::read_json(quor_base::ByteView bytes) { return quor_json::read<Doc>(bytes); }
quor_json::Result<Doc> Doc::read_json_value(const quor_json::Value& value) { return quor_json::read_value<Doc>(value); }
std::string Doc::write_json() const { return quor_json::to_compact(*this); }
quor_json::Value Doc::to_json_value() const { return quor_json::to_value(*this); }

quor_json::Result<Input> Input::read_json(quor_base::ByteView bytes) { return quor_json::read<Input>(bytes); }
quor_json::Result<Input> Input::read_json_value(const quor_json::Value& value) {
  return quor_json::read_value<Input>(value);
}
std::string Input::write_json() const { return quor_json::to_compact(*this); }
quor_json::Value Input::to_json_value() const { return quor_json::to_value(*this); }

}  // namespace quor_eda_artifacts
