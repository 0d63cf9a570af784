#include "rtl_compiler/semantic_snapshot/model.hpp"

#include <algorithm>

namespace quor_rtl_compiler::semantic_snapshot {

bool operator==(const SemanticType&, const SemanticType&) = default;

namespace {

std::strong_ordering bytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// Absent before present, then by value.
template <class T, class Cmp>
std::strong_ordering optional_order(const std::optional<T>& a, const std::optional<T>& b, Cmp cmp) {
  if (a.has_value() != b.has_value()) return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (!a) return std::strong_ordering::equal;
  return cmp(*a, *b);
}

// One component of a path: a root, a leading ".", a "..", or a name. The
// rank orders the kinds before names compare.
struct Component {
  int rank = 3;
  std::string_view name;
};

std::vector<Component> components(std::string_view p) {
  std::vector<Component> out;
  std::size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out.push_back({0, {}});
    i = 1;
  }
  bool first = true;
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    const std::string_view part = p.substr(i, j - i);
    if (part == ".") {
      if (first && out.empty()) out.push_back({1, {}});
    } else if (part == "..") {
      out.push_back({2, {}});
    } else if (!part.empty()) {
      out.push_back({3, part});
    }
    if (!part.empty()) first = false;
    i = j + 1;
  }
  return out;
}

std::strong_ordering span_key(const SemanticSpan& a, const SemanticSpan& b) {
  if (auto c = compare_paths(a.file, b.file); c != 0) return c;
  if (auto c = a.start <=> b.start; c != 0) return c;
  return a.end <=> b.end;
}

std::strong_ordering genvars_order(const std::vector<SemanticGenvar>& a, const std::vector<SemanticGenvar>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = bytes(a[i].name, b[i].name); c != 0) return c;
    if (a[i].value != b[i].value) return a[i].value < b[i].value ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.size() <=> b.size();
}

template <class T, class Key>
void stable_by(std::vector<T>& v, Key key) {
  std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return key(a, b) < 0; });
}

}  // namespace

std::strong_ordering operator<=>(const SemanticGap& a, const SemanticGap& b) {
  if (auto c = bytes(a.code, b.code); c != 0) return c;
  return optional_order(a.detail, b.detail, [](const std::string& x, const std::string& y) { return bytes(x, y); });
}

std::strong_ordering compare_paths(std::string_view a, std::string_view b) {
  const auto ca = components(a);
  const auto cb = components(b);
  const std::size_t n = std::min(ca.size(), cb.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = ca[i].rank <=> cb[i].rank; c != 0) return c;
    if (auto c = bytes(ca[i].name, cb[i].name); c != 0) return c;
  }
  return ca.size() <=> cb.size();
}

void sort_generate(SemanticGenerate& g) {
  stable_by(g.sites, [](const SemanticGenerateSite& a, const SemanticGenerateSite& b) { return span_key(a.span, b.span); });
  stable_by(g.selections, [](const SemanticGenerateSelection& a, const SemanticGenerateSelection& b) {
    if (auto c = span_key(a.span, b.span); c != 0) return c;
    if (auto c = genvars_order(a.genvars, b.genvars); c != 0) return c;
    return optional_order(a.chosen, b.chosen, span_key);
  });
  stable_by(g.instances, [](const SemanticGenerateInstance& a, const SemanticGenerateInstance& b) {
    if (auto c = bytes(a.name, b.name); c != 0) return c;
    return span_key(a.span, b.span);
  });
  stable_by(g.excluded, span_key);
}

void sort_snapshot(SemanticSnapshot& s) {
  stable_by(s.files, [](const SemanticFile& a, const SemanticFile& b) { return compare_paths(a.path, b.path); });
  stable_by(s.containers, [](const SemanticContainer& a, const SemanticContainer& b) {
    if (auto c = compare_paths(a.unit, b.unit); c != 0) return c;
    if (auto c = span_key(a.span, b.span); c != 0) return c;
    if (auto c = a.kind <=> b.kind; c != 0) return c;
    return bytes(a.name, b.name);
  });
  stable_by(s.symbols, [](const SemanticSymbol& a, const SemanticSymbol& b) {
    if (auto c = compare_paths(a.unit, b.unit); c != 0) return c;
    if (auto c = span_key(a.span, b.span); c != 0) return c;
    if (auto c = a.kind <=> b.kind; c != 0) return c;
    return bytes(a.name, b.name);
  });
  stable_by(s.references, [](const SemanticReference& a, const SemanticReference& b) {
    if (auto c = compare_paths(a.unit, b.unit); c != 0) return c;
    if (auto c = span_key(a.span, b.span); c != 0) return c;
    if (auto c = a.kind <=> b.kind; c != 0) return c;
    return bytes(a.text, b.text);
  });
  for (SemanticGenerate& g : s.generates) sort_generate(g);
  stable_by(s.generates, [](const SemanticGenerate& a, const SemanticGenerate& b) {
    if (auto c = compare_paths(a.unit, b.unit); c != 0) return c;
    if (auto c = span_key(a.container.span, b.container.span); c != 0) return c;
    return bytes(a.container.name, b.container.name);
  });
  stable_by(s.gaps, [](const SemanticLocatedGap& a, const SemanticLocatedGap& b) {
    const auto path = [](const std::string& x, const std::string& y) { return compare_paths(x, y); };
    if (auto c = optional_order(a.unit, b.unit, path); c != 0) return c;
    if (auto c = optional_order(a.span, b.span, span_key); c != 0) return c;
    return a.gap <=> b.gap;
  });
}

}  // namespace quor_rtl_compiler::semantic_snapshot
