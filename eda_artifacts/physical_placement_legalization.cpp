// The minimum-displacement legalization: input checks, the legalization,
// derivation and verification by re-derivation.
#include "eda_artifacts/physical_placement_legalization.hpp"

#include <algorithm>
#include <numeric>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/detail/placement_grid.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalPlacementLegalizationError;
using Kind = PhysicalPlacementLegalizationErrorKind;
using Doc = PhysicalSyntheticPlacementLegalizationV0;
using Input = PhysicalSyntheticPlacementLegalizationInputV0;
using Producer = PhysicalPlacementLegalizationProducerV0;
using quor_base::num::i128;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) {
  return std::unexpected(Error{kind, std::string(text)});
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

namespace physical_placement_legalization {

std::expected<GridDimensions, Error> grid_dimensions(const PhysicalSyntheticPlacementSeedGridInputV0& grid) {
  auto g = detail::grid_dimensions(grid);
  if (!g) {
    switch (g.error()) {
      case detail::GridFailure::InvalidSiteGeometry:
        return fail(Kind::InvalidSiteGeometry);
      case detail::GridFailure::GridTooLarge:
        return fail(Kind::GridTooLarge);
      case detail::GridFailure::ArithmeticOverflow:
        return fail(Kind::ArithmeticOverflow);
    }
  }
  return GridDimensions{g->site_count, g->columns, g->rows};
}

std::expected<void, Error> validate_inputs(const Input& input, const Producer& producer) {
  if (!detail::is_placement_identifier(producer.id)) return fail(Kind::InvalidField, "producer.id");
  if (!detail::is_placement_identifier(producer.version)) return fail(Kind::InvalidField, "producer.version");
  if (producer.algorithm_id != kPlacementLegalizationAlgorithmId ||
      producer.algorithm_version != kPlacementLegalizationAlgorithmVersion) {
    return fail(Kind::UnsupportedProducerAlgorithm);
  }
  const auto& grid = input.grid;
  const auto& core = grid.core;
  if (!(core.x_min < core.x_max) || !(core.y_min < core.y_max) || !detail::rect_within_bound(core)) {
    return fail(Kind::InvalidCore);
  }
  if (!detail::length_in_bound(grid.site_width_dbu) || !detail::length_in_bound(grid.row_height_dbu)) {
    return fail(Kind::InvalidSiteGeometry);
  }
  const auto& instances = grid.instances;
  if (instances.empty()) return fail(Kind::EmptyInstances);
  if (instances.size() > detail::kMaxPlacementInstances) return fail(Kind::TooManyInstances);
  for (const auto& i : instances) {
    if (!detail::is_placement_identifier(i.instance_id)) return fail(Kind::InvalidField, "grid.instance_id");
    if (i.width_sites == 0 || i.height_rows == 0) return fail(Kind::InstanceDoesNotFit, i.instance_id);
  }
  for (std::size_t k = 1; k < instances.size(); ++k) {
    if (instances[k - 1].instance_id == instances[k].instance_id) {
      return fail(Kind::DuplicateInstanceId, instances[k].instance_id);
    }
    if (instances[k - 1].instance_id > instances[k].instance_id) return fail(Kind::InstancesNotSorted);
  }
  auto dims = grid_dimensions(grid);
  if (!dims) return std::unexpected(std::move(dims.error()));
  std::uint64_t total = 0;
  for (const auto& i : instances) {
    if (i.width_sites > dims->columns || i.height_rows > dims->rows) {
      return fail(Kind::InstanceDoesNotFit, i.instance_id);
    }
    auto sum = quor_base::num::add(total, area(i));
    if (!sum) return fail(Kind::ArithmeticOverflow);
    total = *sum;
  }
  if (total > dims->site_count) return fail(Kind::InsufficientSites);
  const auto& targets = input.targets;
  if (targets.size() != instances.size()) return fail(Kind::TargetCountMismatch);
  for (const auto& t : targets) {
    if (!detail::is_placement_identifier(t.instance_id)) return fail(Kind::InvalidField, "target.instance_id");
    if (!detail::within_bound(t.tentative_origin.x) || !detail::within_bound(t.tentative_origin.y)) {
      return fail(Kind::TargetOutOfRange, t.instance_id);
    }
  }
  for (std::size_t k = 1; k < targets.size(); ++k) {
    if (targets[k - 1].instance_id == targets[k].instance_id) {
      return fail(Kind::DuplicateTargetId, targets[k].instance_id);
    }
    if (targets[k - 1].instance_id > targets[k].instance_id) return fail(Kind::TargetsNotSorted);
  }
  for (std::size_t k = 0; k < targets.size(); ++k) {
    if (targets[k].instance_id != instances[k].instance_id) return fail(Kind::TargetInstanceMismatch);
  }
  return {};
}

std::expected<DbuRectV0, Error> enclosing_bounds(std::span<const PhysicalSyntheticLegalizedPlacementV0> placements) {
  auto r = detail::enclosing(placements);
  if (!r) return fail(Kind::EmptyInstances);
  return *r;
}

std::expected<Doc, Error> materialize(Input input, Producer producer) {
  const auto& grid = input.grid;
  auto dims = grid_dimensions(grid);
  if (!dims) return std::unexpected(std::move(dims.error()));
  std::vector<std::uint8_t> occupied(dims->site_count, 0);

  const auto& instances = grid.instances;
  const auto& targets = input.targets;
  const std::size_t n = std::min(instances.size(), targets.size());
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto& x = instances[a];
    const auto& y = instances[b];
    if (area(x) != area(y)) return area(x) > area(y);
    if (x.height_rows != y.height_rows) return x.height_rows > y.height_rows;
    if (x.width_sites != y.width_sites) return x.width_sites > y.width_sites;
    return x.instance_id < y.instance_id;
  });

  std::vector<detail::CostTerm> column_cost(dims->columns), row_cost(dims->rows);
  std::uint64_t work = 0;
  std::uint64_t occupied_count = 0;
  std::uint64_t total_displacement = 0;
  std::uint64_t max_displacement = 0;
  std::uint32_t zero_count = 0;
  std::vector<PhysicalSyntheticLegalizedPlacementV0> placements;
  placements.reserve(n);
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const auto& inst = instances[order[rank]];
    const auto& target = targets[order[rank]].tentative_origin;
    const std::uint32_t w = inst.width_sites;
    const std::uint32_t h = inst.height_rows;
    // |x - tx| + |y - ty|, split into its column and row terms.
    for (std::uint32_t c = 0; c + w <= dims->columns; ++c) {
      column_cost[c] = static_cast<detail::CostTerm>(abs128(i128{grid.core.x_min} + i128{c} * grid.site_width_dbu - target.x));
    }
    for (std::uint32_t r = 0; r + h <= dims->rows; ++r) {
      row_cost[r] = static_cast<detail::CostTerm>(abs128(i128{grid.core.y_min} + i128{r} * grid.row_height_dbu - target.y));
    }
    auto spot = detail::place_on_grid(occupied, dims->columns, dims->rows, w, h, work, column_cost, row_cost);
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
    auto total = quor_base::num::add(total_displacement, spot->cost);
    if (!occ || !total) return fail(Kind::ArithmeticOverflow);
    occupied_count = *occ;
    total_displacement = *total;
    max_displacement = std::max(max_displacement, spot->cost);
    if (spot->cost == 0) {
      auto z = quor_base::num::add<std::uint32_t>(zero_count, 1);
      if (!z) return fail(Kind::ArithmeticOverflow);
      zero_count = *z;
    }
    if (rank > UINT32_MAX) return fail(Kind::ArithmeticOverflow);
    auto bounds = detail::footprint_bounds(grid, spot->column, spot->row, w, h);
    if (!bounds) return fail(Kind::ArithmeticOverflow);
    placements.push_back(
        {inst.instance_id, static_cast<std::uint32_t>(rank), spot->column, spot->row, *bounds, spot->cost});
  }
  std::stable_sort(placements.begin(), placements.end(),
                   [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; });
  auto enclosing = enclosing_bounds(placements);
  if (!enclosing) return std::unexpected(std::move(enclosing.error()));
  auto ppm = detail::utilization_ppm(occupied_count, dims->site_count);
  if (!ppm) return fail(Kind::ArithmeticOverflow);

  Doc doc;
  doc.schema = std::string(kPhysicalPlacementLegalizationSchemaV0);
  doc.producer = std::move(producer);
  doc.grid_columns = dims->columns;
  doc.grid_rows = dims->rows;
  doc.input = std::move(input);
  doc.placements = std::move(placements);
  doc.occupied_site_count = occupied_count;
  doc.utilization_ppm = *ppm;
  doc.placement_bounds = *enclosing;
  doc.zero_displacement_count = zero_count;
  doc.total_displacement_manhattan_dbu = total_displacement;
  doc.max_displacement_manhattan_dbu = max_displacement;
  doc.search_work_units = work;
  return doc;
}

}  // namespace physical_placement_legalization

std::expected<Doc, Error> Doc::derive(Input input, Producer producer) {
  auto by_id = [](const auto& a, const auto& b) { return a.instance_id < b.instance_id; };
  std::stable_sort(input.grid.instances.begin(), input.grid.instances.end(), by_id);
  std::stable_sort(input.targets.begin(), input.targets.end(), by_id);
  if (auto v = physical_placement_legalization::validate_inputs(input, producer); !v) {
    return std::unexpected(std::move(v.error()));
  }
  auto doc = physical_placement_legalization::materialize(std::move(input), std::move(producer));
  if (!doc) return doc;
  if (auto v = doc->validate(); !v) return std::unexpected(std::move(v.error()));
  return doc;
}

std::expected<void, Error> Doc::validate() const {
  if (schema != kPhysicalPlacementLegalizationSchemaV0) return fail(Kind::SchemaMismatch, schema);
  if (auto v = physical_placement_legalization::validate_inputs(input, producer); !v) return v;
  auto again = physical_placement_legalization::materialize(input, producer);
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
quor_json::Value Doc::to_json_value() const { return quor_json::to_value(*this); }

}  // namespace quor_eda_artifacts
