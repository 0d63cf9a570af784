#pragma once
// The computations of the four synthetic placement document commands
// (pdn-stripe-plan, placement-seed-grid, placement-legalize,
// single-clock-tree): read the typed input, derive the document with the
// runner's producer record and return its canonical bytes. Every failure of
// the document's own checks is one Failed.
#include <expected>

#include "base/bytes.hpp"
#include "physical_local_runner/command_handlers.hpp"

namespace quor_physical_local_runner {

[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_pdn_stripe_plan_cli(quor_base::ByteView input);
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_placement_seed_grid_cli(quor_base::ByteView input);
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_placement_legalize_cli(quor_base::ByteView input);
[[nodiscard]] std::expected<HandlerDocument, HandlerFailure> run_single_clock_tree_cli(quor_base::ByteView input);

}  // namespace quor_physical_local_runner
