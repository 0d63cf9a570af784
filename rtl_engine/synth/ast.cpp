#include "rtl_engine/synth/ast.hpp"

namespace quor_rtl_engine::synth {

std::string_view constant_kind_word(ConstantKind kind) {
  switch (kind) {
    case ConstantKind::Parameter:
      return "parameter";
    case ConstantKind::Localparam:
      return "localparam";
    case ConstantKind::GenerateConstant:
      return "generate constant";
  }
  return {};
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> TargetPartSelect::resolved_start_width() const {
  using Result = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  if (const auto* r = std::get_if<TargetRange>(&select)) {
    if (r->msb < r->lsb) return std::nullopt;
    std::uint64_t span = r->msb - r->lsb;
    if (span == UINT64_MAX) return std::nullopt;
    return Result{{r->lsb, span + 1}};
  }
  if (const auto* x = std::get_if<TargetIndexed>(&select)) {
    if (x->width == 0) return std::nullopt;
    if (x->ascending) {
      if (x->base > UINT64_MAX - (x->width - 1)) return std::nullopt;
      return Result{{x->base, x->width}};
    }
    if (x->base < x->width - 1) return std::nullopt;
    return Result{{x->base - (x->width - 1), x->width}};
  }
  return std::nullopt;
}

}  // namespace quor_rtl_engine::synth
