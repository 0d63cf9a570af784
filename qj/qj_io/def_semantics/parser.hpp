#pragma once
// The DEF semantic subset parser: header statements, the five supported
// sections and END DESIGN into a validated, canonical model. Unlike the DEF
// text inventory it never skips what it does not understand: the first
// departure from the subset is a located error.
#include <span>
#include <string>
#include <utility>

#include "qj/qj_io/def_semantics/model.hpp"
#include "qj/qj_io/lef_def/line.hpp"

namespace qj_io::def_semantics {

using lef_def::Token;
using Tokens = std::span<const Token>;

inline constexpr std::uint64_t kMaxDefStatements = 1000000;
inline constexpr std::uint64_t kMaxDefRoutePointsPerRoute = 262144;

DefResult<DefSemanticModelV1> parse_def_semantic_subset_v1(quor_base::ByteView bytes);

// Reads "line L, column C: " back out of a line-layer or inventory text;
// anything else lands at line 1, column 1 with the whole text.
DefSemanticError parse_inventory_error(std::string text);

// Value rules shared with the entry parsers; failures are Parse errors at
// the token.
DefResult<std::string> identifier(const Token& token, std::string_view label);
DefResult<std::uint32_t> positive_u32(const Token& token, std::string_view label);
DefResult<std::int64_t> coordinate(const Token& token, std::string_view label);
DefResult<DefOrientationV1> orientation(const Token& token);
// "{name} requires exactly {n} tokens" at the first token, or at line 1,
// column 1 for an empty list.
DefResult<void> require_exactly(Tokens tokens, std::size_t n, std::string_view name);
DefSemanticError parse_error_at(const Token& token, std::string message);

// The entry parsers of the five sections: the tokens of one entry without
// its ";", the first being "-".
DefResult<DefViaV1> parse_via(Tokens entry);
DefResult<DefComponentV1> parse_component(Tokens entry);
DefResult<DefPinV1> parse_pin(Tokens entry);
DefResult<DefNetV1> parse_net(Tokens entry);
DefResult<DefPlacementV1> parse_placement(const Token& keyword, Tokens values);
DefResult<DefLayerRectV1> parse_layer_rect(Tokens values, const Token& keyword, std::string_view label);
// The route and the index of the first token after it.
DefResult<std::pair<DefRouteV1, std::size_t>> parse_route(Tokens entry, std::size_t keyword_index);
DefResult<DefUseV1> use_kind_value(const Token& token);

}  // namespace qj_io::def_semantics
