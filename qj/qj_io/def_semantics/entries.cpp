// The entry parsers of the VIAS, COMPONENTS, PINS, NETS and SPECIALNETS
// sections. Each entry is read left to right in one pass; every construct
// outside the subset is an error, never skipped.
#include <algorithm>

#include "qj/qj_io/def_semantics/parser.hpp"
#include "qj/qj_io/def_semantics/validation.hpp"

namespace qj_io::def_semantics {
namespace {

#define DEF_TRY(expr)                                                    \
  do {                                                                   \
    auto def_try_r = (expr);                                             \
    if (!def_try_r) return std::unexpected(std::move(def_try_r.error())); \
  } while (0)

bool is_route_word(const Token& t) { return lef_def::is_route_keyword(t.text); }

// One "+ KEYWORD values" clause of a component, pin or via entry.
struct Clause {
  const Token* keyword;
  Tokens values;
};

// Walks the clauses from `start`; `handle` sees each one in order.
template <class F>
DefResult<void> clause_loop(Tokens e, std::size_t start, std::string_view kind, F&& handle) {
  std::size_t i = start;
  while (i < e.size()) {
    if (!e[i].is_byte('+'))
      return std::unexpected(parse_error_at(e[i], std::string(kind) + " clause must begin with `+`"));
    if (i + 1 == e.size())
      return std::unexpected(parse_error_at(e[i], std::string(kind) + " clause is missing a keyword"));
    std::size_t end = i + 2;
    while (end < e.size() && !e[end].is_byte('+')) ++end;
    DEF_TRY(handle(Clause{&e[i + 1], e.subspan(i + 2, end - (i + 2))}));
    i = end;
  }
  return {};
}

DefSemanticError duplicate(const Token& keyword, std::string_view name) {
  return parse_error_at(keyword, "duplicate " + std::string(name));
}

}  // namespace

DefResult<DefUseV1> use_kind_value(const Token& token) {
  const auto& rows = quor_base::EnumTable<DefUseV1>::rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (token.is(rows[i].message)) return static_cast<DefUseV1>(i);
  }
  return std::unexpected(parse_error_at(token, "unsupported USE value"));
}

DefResult<DefPlacementV1> parse_placement(const Token& keyword, Tokens values) {
  DefPlacementV1 p;
  if (keyword.is("PLACED") || keyword.is("FIXED") || keyword.is("COVER")) {
    if (values.size() != 5 || !values[0].is_byte('(') || !values[3].is_byte(')'))
      return std::unexpected(parse_error_at(keyword, "placement requires `( x y ) orientation`"));
    auto x = coordinate(values[1], "placement x");
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = coordinate(values[2], "placement y");
    if (!y) return std::unexpected(std::move(y.error()));
    auto o = orientation(values[4]);
    if (!o) return std::unexpected(std::move(o.error()));
    p.status = keyword.is("PLACED") ? DefPlacementStatusV1::Placed
               : keyword.is("FIXED") ? DefPlacementStatusV1::Fixed
                                     : DefPlacementStatusV1::Cover;
    p.origin = DefPointV1{*x, *y};
    p.orientation = *o;
    return p;
  }
  if (keyword.is("UNPLACED")) {
    DEF_TRY(require_exactly(values, 0, "UNPLACED"));
    p.status = DefPlacementStatusV1::Unplaced;
    return p;
  }
  return std::unexpected(parse_error_at(keyword, "unsupported placement clause"));
}

DefResult<DefLayerRectV1> parse_layer_rect(Tokens v, const Token& keyword, std::string_view label) {
  if (v.size() != 9 || !v[1].is_byte('(') || !v[4].is_byte(')') || !v[5].is_byte('(') || !v[8].is_byte(')'))
    return std::unexpected(parse_error_at(keyword, "malformed " + std::string(label)));
  auto x0 = coordinate(v[2], "rectangle x_min");
  if (!x0) return std::unexpected(std::move(x0.error()));
  auto y0 = coordinate(v[3], "rectangle y_min");
  if (!y0) return std::unexpected(std::move(y0.error()));
  auto x1 = coordinate(v[6], "rectangle x_max");
  if (!x1) return std::unexpected(std::move(x1.error()));
  auto y1 = coordinate(v[7], "rectangle y_max");
  if (!y1) return std::unexpected(std::move(y1.error()));
  DefRectV1 r{*x0, *y0, *x1, *y1};
  if (auto c = validate_rect(r); !c) return std::unexpected(parse_error_at(keyword, c.error()));
  auto layer = identifier(v[0], "rectangle layer");
  if (!layer) return std::unexpected(std::move(layer.error()));
  return DefLayerRectV1{std::move(*layer), r};
}

DefResult<DefComponentV1> parse_component(Tokens e) {
  if (e.size() < 3) return std::unexpected(parse_error_at(e[0], "component requires instance and macro names"));
  std::optional<DefPlacementV1> placement;
  DEF_TRY(clause_loop(e, 3, "component", [&](const Clause& c) -> DefResult<void> {
    auto p = parse_placement(*c.keyword, c.values);
    if (!p) return std::unexpected(std::move(p.error()));
    if (placement) return std::unexpected(duplicate(*c.keyword, "component placement"));
    placement = *p;
    return {};
  }));
  auto name = identifier(e[1], "component name");
  if (!name) return std::unexpected(std::move(name.error()));
  auto macro = identifier(e[2], "component macro");
  if (!macro) return std::unexpected(std::move(macro.error()));
  return DefComponentV1{std::move(*name), std::move(*macro), placement};
}

DefResult<DefPinV1> parse_pin(Tokens e) {
  if (e.size() < 2) return std::unexpected(parse_error_at(e[0], "pin requires a name"));
  DefPinV1 pin;
  std::optional<std::string> net;
  bool special_seen = false;
  DEF_TRY(clause_loop(e, 2, "pin", [&](const Clause& c) -> DefResult<void> {
    const Token& kw = *c.keyword;
    if (kw.is("NET")) {
      DEF_TRY(require_exactly(c.values, 1, "pin NET"));
      auto n = identifier(c.values[0], "pin net");
      if (!n) return std::unexpected(std::move(n.error()));
      if (net) return std::unexpected(duplicate(kw, "pin NET"));
      net = std::move(*n);
    } else if (kw.is("USE")) {
      DEF_TRY(require_exactly(c.values, 1, "pin USE"));
      auto u = use_kind_value(c.values[0]);
      if (!u) return std::unexpected(std::move(u.error()));
      if (pin.use_kind) return std::unexpected(duplicate(kw, "pin USE"));
      pin.use_kind = *u;
    } else if (kw.is("DIRECTION")) {
      DEF_TRY(require_exactly(c.values, 1, "pin DIRECTION"));
      const auto& rows = quor_base::EnumTable<DefPinDirectionV1>::rows;
      std::optional<DefPinDirectionV1> d;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (c.values[0].is(rows[i].message)) d = static_cast<DefPinDirectionV1>(i);
      }
      if (!d) return std::unexpected(parse_error_at(c.values[0], "unsupported pin direction"));
      if (pin.direction) return std::unexpected(duplicate(kw, "pin DIRECTION"));
      pin.direction = *d;
    } else if (kw.is("SPECIAL")) {
      DEF_TRY(require_exactly(c.values, 0, "pin SPECIAL"));
      if (special_seen) return std::unexpected(parse_error_at(kw, "duplicate pin SPECIAL"));
      special_seen = true;
      pin.special = true;
    } else if (kw.is("LAYER")) {
      auto r = parse_layer_rect(c.values, kw, "pin LAYER");
      if (!r) return std::unexpected(std::move(r.error()));
      pin.rectangles.push_back(std::move(*r));
    } else {
      auto p = parse_placement(kw, c.values);
      if (!p) return std::unexpected(std::move(p.error()));
      if (pin.placement) return std::unexpected(duplicate(kw, "pin placement"));
      pin.placement = *p;
    }
    return {};
  }));
  std::stable_sort(pin.rectangles.begin(), pin.rectangles.end(), layer_rect_less);
  auto name = identifier(e[1], "pin name");
  if (!name) return std::unexpected(std::move(name.error()));
  if (!net) return std::unexpected(parse_error_at(e[0], "pin is missing NET"));
  pin.name = std::move(*name);
  pin.net = std::move(*net);
  return pin;
}

DefResult<DefViaV1> parse_via(Tokens e) {
  if (e.size() < 2) return std::unexpected(parse_error_at(e[0], "via requires a name"));
  if (e.size() == 2) return std::unexpected(parse_error_at(e[0], "via requires at least one RECT"));
  DefViaV1 via;
  DEF_TRY(clause_loop(e, 2, "via", [&](const Clause& c) -> DefResult<void> {
    if (!c.keyword->is("RECT"))
      return std::unexpected(parse_error_at(*c.keyword, "only explicit RECT via geometry is supported"));
    auto r = parse_layer_rect(c.values, *c.keyword, "via RECT");
    if (!r) return std::unexpected(std::move(r.error()));
    via.rectangles.push_back(std::move(*r));
    return {};
  }));
  std::stable_sort(via.rectangles.begin(), via.rectangles.end(), layer_rect_less);
  auto name = identifier(e[1], "via name");
  if (!name) return std::unexpected(std::move(name.error()));
  via.name = std::move(*name);
  return via;
}

DefResult<std::pair<DefRouteV1, std::size_t>> parse_route(Tokens e, std::size_t k) {
  const Token& kw = e[k];
  DefRouteV1 route;
  const auto& kinds = quor_base::EnumTable<DefRouteKindV1>::rows;
  bool known = false;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kw.is(kinds[i].message)) {
      route.kind = static_cast<DefRouteKindV1>(i);
      known = true;
    }
  }
  if (!known) return std::unexpected(parse_error_at(kw, "unsupported route kind"));
  if (k + 1 == e.size()) return std::unexpected(parse_error_at(kw, "route is missing a layer"));
  auto layer = identifier(e[k + 1], "route layer");
  if (!layer) return std::unexpected(std::move(layer.error()));
  route.layer = std::move(*layer);
  std::size_t i = k + 2;
  auto ends_route = [&](std::size_t at) { return at >= e.size() || e[at].is_byte('+') || is_route_word(e[at]); };
  if (ends_route(i)) return std::unexpected(parse_error_at(kw, "route requires at least two points"));
  auto route_coordinate = [](const Token& t, std::optional<std::int64_t> previous) -> DefResult<std::int64_t> {
    if (t.is_byte('*')) {
      if (!previous) return std::unexpected(parse_error_at(t, "route wildcard has no previous coordinate"));
      return *previous;
    }
    return coordinate(t, "route coordinate");
  };
  while (!ends_route(i)) {
    if (!e[i].is_byte('(') || i + 3 >= e.size() || !e[i + 3].is_byte(')'))
      return std::unexpected(parse_error_at(e[i], "route supports exact two-coordinate points only"));
    std::optional<std::int64_t> px, py;
    if (!route.points.empty()) {
      px = route.points.back().x;
      py = route.points.back().y;
    }
    auto x = route_coordinate(e[i + 1], px);
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = route_coordinate(e[i + 2], py);
    if (!y) return std::unexpected(std::move(y.error()));
    if (!route.points.empty() && ((*x != *px) == (*y != *py)))
      return std::unexpected(parse_error_at(e[i], "route edge must be non-zero and Manhattan"));
    route.points.push_back(DefPointV1{*x, *y});
    if (route.points.size() > kMaxDefRoutePointsPerRoute)
      return std::unexpected(parse_error_at(e[i], "route point count exceeds the bounded limit"));
    i += 4;
  }
  if (route.points.size() < 2) return std::unexpected(parse_error_at(kw, "route requires at least two points"));
  return std::pair{std::move(route), i};
}

DefResult<DefNetV1> parse_net(Tokens e) {
  if (e.size() < 2) return std::unexpected(parse_error_at(e[0], "net requires a name"));
  DefNetV1 net;
  std::size_t i = 2;
  while (i < e.size() && e[i].is_byte('(')) {
    if (i + 3 >= e.size() || !e[i + 3].is_byte(')'))
      return std::unexpected(parse_error_at(e[i], "net connection must contain two names"));
    auto inst = identifier(e[i + 1], "connection instance");
    if (!inst) return std::unexpected(std::move(inst.error()));
    auto pin = identifier(e[i + 2], "connection pin");
    if (!pin) return std::unexpected(std::move(pin.error()));
    net.connections.push_back(DefConnectionV1{std::move(*inst), std::move(*pin)});
    i += 4;
  }
  while (i < e.size()) {
    const Token& t = e[i];
    if (t.is_byte('+')) {
      if (i + 1 == e.size()) return std::unexpected(parse_error_at(t, "net clause is missing a keyword"));
      const Token& kw = e[i + 1];
      if (is_route_word(kw)) {
        if (kw.is("NEW") || !net.routes.empty())
          return std::unexpected(
              parse_error_at(kw, "route must start once with `+ ROUTED`, `+ FIXED`, or `+ COVER`"));
        auto r = parse_route(e, i + 1);
        if (!r) return std::unexpected(std::move(r.error()));
        net.routes.push_back(std::move(r->first));
        i = r->second;
        continue;
      }
      if (!net.routes.empty()) return std::unexpected(parse_error_at(kw, "non-route clause follows routed geometry"));
      std::size_t end = i + 2;
      while (end < e.size() && !e[end].is_byte('+') && !is_route_word(e[end])) ++end;
      Tokens values = e.subspan(i + 2, end - (i + 2));
      if (!kw.is("USE"))
        return std::unexpected(parse_error_at(kw, "unsupported net clause `" + std::string(kw.text) + "`"));
      DEF_TRY(require_exactly(values, 1, "net USE"));
      auto u = use_kind_value(values[0]);
      if (!u) return std::unexpected(std::move(u.error()));
      if (net.use_kind) return std::unexpected(duplicate(kw, "net USE"));
      net.use_kind = *u;
      i = end;
    } else if (t.is("NEW") && !net.routes.empty()) {
      auto r = parse_route(e, i);
      if (!r) return std::unexpected(std::move(r.error()));
      net.routes.push_back(std::move(r->first));
      i = r->second;
    } else if (is_route_word(t)) {
      return std::unexpected(parse_error_at(t, "route continuation must use `NEW` after a routed starter"));
    } else {
      return std::unexpected(parse_error_at(t, "unsupported token in net entry"));
    }
  }
  std::sort(net.connections.begin(), net.connections.end(), connection_less);
  for (std::size_t k = 1; k < net.connections.size(); ++k) {
    if (net.connections[k] == net.connections[k - 1])
      return std::unexpected(parse_error_at(e[0], "net contains a duplicate connection"));
  }
  auto name = identifier(e[1], "net name");
  if (!name) return std::unexpected(std::move(name.error()));
  net.name = std::move(*name);
  return net;
}

#undef DEF_TRY

}  // namespace qj_io::def_semantics
