// One pass over the lines of a SPEF text. Sections switch on keyword lines;
// data lines are rows of the section in force. Every failure ends the parse
// with one message; no partial design is returned.
#include "qj/qj_io/spef/spef.hpp"

#include <cmath>
#include <set>

#include "qj/qj_io/text/number.hpp"
#include "qj/qj_io/text/white_space.hpp"

namespace qj_io::spef {
namespace {

using qj_kernel::QjError;
using Tokens = std::vector<std::string_view>;

// A failure of one line; the parser adds the line prefix.
struct LineError {
  std::string text;
};
template <class T>
using Step = std::expected<T, LineError>;

LineError fail(std::string text) { return LineError{std::move(text)}; }

enum class Section : std::uint8_t { None, NameMap, Ports, Connections, Capacitances, Resistances };

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// Split at runs of Unicode white space; each token loses its double quotes
// and then its apostrophes at both ends.
Tokens split(std::string_view line) {
  Tokens out;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t n = 0;
    while (i < line.size() && (n = qj_io::text::white_space_at(line, i)) != 0) i += n;
    if (i >= line.size()) break;
    std::size_t start = i;
    while (i < line.size() && qj_io::text::white_space_at(line, i) == 0) ++i;
    out.push_back(trim_char(trim_char(line.substr(start, i - start), '"'), '\''));
  }
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Step<double> parse_number(std::string_view token) {
  auto v = qj_io::text::parse_f64(token);
  if (v) return *v;
  if (v.error() == qj_io::text::FloatTokenError::Empty)
    return std::unexpected(fail("invalid numeric token : cannot parse float from empty string"));
  return std::unexpected(fail("invalid numeric token " + std::string(token) + ": invalid float literal"));
}

Step<std::uint64_t> parse_index(std::string_view token) {
  auto bad = [&](const char* reason) {
    return std::unexpected(fail("invalid index token " + std::string(token) + ": " + reason));
  };
  if (token.empty()) return bad("cannot parse integer from empty string");
  std::string_view digits = token;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return bad("invalid digit found in string");
  std::uint64_t v = 0;
  for (char c : digits) {
    if (!is_digit(c)) return bad("invalid digit found in string");
  }
  for (char c : digits) {
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, static_cast<std::uint64_t>(c - '0'), &v))
      return bad("number too large to fit in target type");
  }
  return v;
}

Step<double> parse_unit_scale(const Tokens& t, bool capacitance) {
  if (t.size() < 3) return std::unexpected(fail("unit directive requires value and unit"));
  auto multiplier = parse_number(t[1]);
  if (!multiplier) return std::unexpected(std::move(multiplier.error()));
  if (!std::isfinite(*multiplier) || !(*multiplier > 0.0))
    return std::unexpected(fail("unit multiplier must be finite and positive"));
  const std::string unit = upper_ascii(t[2]);
  double factor = 0.0;
  if (capacitance) {
    if (unit == "F") {
      factor = 1.0;
    } else if (unit == "PF") {
      factor = 1e-12;
    } else if (unit == "FF") {
      factor = 1e-15;
    }
  } else {
    if (unit == "OHM") {
      factor = 1.0;
    } else if (unit == "KOHM") {
      factor = 1000.0;
    }
  }
  if (factor == 0.0) return std::unexpected(fail("unsupported SPEF unit"));
  const double scale = *multiplier * factor;
  if (scale == 0.0 || std::isinf(scale)) return std::unexpected(fail("resolved unit scale must be finite and positive"));
  return scale;
}

class SpefParser {
 public:
  Step<void> line(std::string_view trimmed);
  std::expected<SpefDesign, QjError> finish();

 private:
  std::string resolve(std::string_view token) const {
    auto it = name_map_.find(token);
    return it == name_map_.end() ? std::string(token) : it->second;
  }
  Step<void> require_net(std::string_view keyword) const {
    if (!open_net_) return std::unexpected(fail(std::string(keyword) + " appeared before *D_NET"));
    return {};
  }
  Step<void> keyword(const Tokens& t);
  Step<void> parse_name_map(const Tokens& t);
  Step<void> parse_port(const Tokens& t);
  Step<void> parse_connection(const Tokens& t);
  Step<void> parse_cap(const Tokens& t);
  Step<void> parse_res(const Tokens& t);
  Step<void> validate_net(const ParasiticNet& net) const;

  std::map<std::string, std::string, std::less<>> name_map_;
  std::vector<ParasiticPort> ports_;
  std::vector<ParasiticNet> nets_;
  std::optional<ParasiticNet> open_net_;
  std::set<std::string, std::less<>> seen_net_names_;
  double cap_scale_ = 1.0;
  double res_scale_ = 1.0;
  Section section_ = Section::None;
};

Step<void> SpefParser::line(std::string_view trimmed) {
  const Tokens t = split(trimmed);
  if (trimmed.front() == '*') return keyword(t);
  switch (section_) {
    case Section::NameMap:
      return parse_name_map(t);
    case Section::Ports:
      return parse_port(t);
    case Section::Capacitances:
      return parse_cap(t);
    case Section::Resistances:
      return parse_res(t);
    case Section::None:
    case Section::Connections:
      break;
  }
  return std::unexpected(fail("SPEF data line appeared outside a supported data section"));
}

Step<void> SpefParser::keyword(const Tokens& t) {
  const std::string word = t.empty() ? std::string() : upper_ascii(t[0]);
  if (word == "*NAME_MAP") {
    section_ = Section::NameMap;
  } else if (word == "*PORTS") {
    section_ = Section::Ports;
  } else if (word == "*D_NET") {
    if (open_net_) return std::unexpected(fail("nested *D_NET is not supported"));
    if (t.size() < 3) return std::unexpected(fail("*D_NET requires net name and total cap"));
    std::string name = resolve(t[1]);
    if (seen_net_names_.contains(name)) return std::unexpected(fail("duplicate resolved *D_NET name " + name));
    seen_net_names_.insert(name);
    auto total = parse_number(t[2]);
    if (!total) return std::unexpected(std::move(total.error()));
    open_net_ = ParasiticNet{std::move(name), *total * cap_scale_, {}, {}, {}};
    section_ = Section::None;
  } else if (word == "*CONN") {
    if (auto v = require_net("*CONN"); !v) return v;
    section_ = Section::Connections;
  } else if (word == "*CAP") {
    if (auto v = require_net("*CAP"); !v) return v;
    section_ = Section::Capacitances;
  } else if (word == "*RES") {
    if (auto v = require_net("*RES"); !v) return v;
    section_ = Section::Resistances;
  } else if (word == "*END") {
    if (!open_net_) return std::unexpected(fail("*END appeared before *D_NET"));
    if (auto v = validate_net(*open_net_); !v) return v;
    nets_.push_back(std::move(*open_net_));
    open_net_.reset();
    section_ = Section::None;
  } else if (word == "*C_UNIT" || word == "*R_UNIT") {
    const bool cap = word == "*C_UNIT";
    auto scale = parse_unit_scale(t, cap);
    if (!scale) return std::unexpected(std::move(scale.error()));
    (cap ? cap_scale_ : res_scale_) = *scale;
  } else if (section_ == Section::NameMap) {
    return parse_name_map(t);
  } else if (section_ == Section::Ports) {
    return parse_port(t);
  } else if (section_ == Section::Connections && (word == "*P" || word == "*I")) {
    return parse_connection(t);
  }
  return {};
}

Step<void> SpefParser::parse_name_map(const Tokens& t) {
  if (t.size() < 2 || t[0].empty() || t[0].front() != '*')
    return std::unexpected(fail("NAME_MAP row requires *id and name"));
  name_map_.insert_or_assign(std::string(t[0]), std::string(t[1]));
  return {};
}

Step<void> SpefParser::parse_port(const Tokens& t) {
  if (t.size() < 2) return std::unexpected(fail("PORTS row requires node and direction"));
  ports_.push_back(ParasiticPort{resolve(t[0]), std::string(t[1])});
  return {};
}

Step<void> SpefParser::parse_connection(const Tokens& t) {
  if (t.size() < 3) return std::unexpected(fail("CONN row requires kind, node, and direction"));
  std::string_view kind = t[0];
  while (!kind.empty() && kind.front() == '*') kind.remove_prefix(1);
  ParasiticConnection c{std::string(kind), resolve(t[1]), std::string(t[2])};
  if (!open_net_) return std::unexpected(fail("SPEF row appeared before *D_NET"));
  open_net_->connections.push_back(std::move(c));
  return {};
}

Step<void> SpefParser::parse_cap(const Tokens& t) {
  if (t.size() != 3 && t.size() != 4) return std::unexpected(fail("CAP row requires id, node(s), and capacitance"));
  auto id = parse_index(t[0]);
  if (!id) return std::unexpected(std::move(id.error()));
  std::optional<std::string> other;
  if (t.size() == 4) other = resolve(t[2]);
  auto value = parse_number(t.back());
  if (!value) return std::unexpected(std::move(value.error()));
  const double cap = *value * cap_scale_;
  if (!std::isfinite(cap) || cap < 0.0) return std::unexpected(fail("CAP value must be finite and non-negative"));
  std::string node = resolve(t[1]);
  if (!open_net_) return std::unexpected(fail("SPEF row appeared before *D_NET"));
  open_net_->caps.push_back(ParasiticCap{*id, std::move(node), std::move(other), cap});
  return {};
}

Step<void> SpefParser::parse_res(const Tokens& t) {
  if (t.size() != 4) return std::unexpected(fail("RES row requires id, two nodes, and resistance"));
  auto value = parse_number(t[3]);
  if (!value) return std::unexpected(std::move(value.error()));
  const double res = *value * res_scale_;
  if (!std::isfinite(res) || !(res > 0.0)) return std::unexpected(fail("RES value must be finite and positive"));
  auto id = parse_index(t[0]);
  if (!id) return std::unexpected(std::move(id.error()));
  std::string a = resolve(t[1]);
  std::string b = resolve(t[2]);
  if (!open_net_) return std::unexpected(fail("SPEF row appeared before *D_NET"));
  open_net_->resistors.push_back(ParasiticResistor{*id, std::move(a), std::move(b), res});
  return {};
}

Step<void> SpefParser::validate_net(const ParasiticNet& net) const {
  if (net.name.empty() || !std::isfinite(net.total_cap_f) || net.total_cap_f < 0.0)
    return std::unexpected(fail("D_NET name or declared capacitance is invalid"));
  if (net.caps.empty()) return std::unexpected(fail("D_NET requires at least one CAP row"));
  return {};
}

std::expected<SpefDesign, QjError> SpefParser::finish() {
  if (open_net_) return std::unexpected(QjError::invalid_input("SPEF ended before current *D_NET had *END"));
  if (nets_.empty()) return std::unexpected(QjError::invalid_input("SPEF contains no *D_NET"));
  SpefDesign d;
  for (auto& [k, v] : name_map_) d.name_map.emplace_hint(d.name_map.end(), k, std::move(v));
  d.ports = std::move(ports_);
  d.nets = std::move(nets_);
  return d;
}

}  // namespace

std::expected<SpefDesign, QjError> parse_spef_str(std::string_view text) {
  SpefParser parser;
  std::uint64_t line_no = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::string_view raw = text.substr(pos, end - pos);
    ++line_no;
    pos = end + 1;
    const std::string_view trimmed = qj_io::text::trim_white_space(raw);
    if (trimmed.empty() || trimmed.starts_with("//")) continue;
    if (auto v = parser.line(trimmed); !v)
      return std::unexpected(QjError::invalid_input("SPEF line " + std::to_string(line_no) + ": " + v.error().text));
  }
  return parser.finish();
}

}  // namespace qj_io::spef
