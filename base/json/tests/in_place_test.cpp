// An internally tagged object whose variant reads text as it reads buffered
// content is read in place, without copying its members. These tests hold
// it to the buffered reading: a twin of every type that is always buffered
// (one field goes through a codec that does not claim equality) must give
// the same value, message and position for every input.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/json.hpp"
#include "base/json/tests/mutated_documents.hpp"

namespace json = quor_json;

namespace {

struct Zero {
  friend bool operator==(const Zero&, const Zero&) = default;
};
struct One {
  friend bool operator==(const One&, const One&) = default;
};
using Bit = std::variant<Zero, One, std::uint32_t>;
enum class Edge : std::uint8_t { Rise, Fall };

// Reads and writes T like its own codec, but does not claim that text and
// buffered content read alike: a record with such a field is always buffered.
template <class T>
struct Held {
  static std::string expecting() { return json::Codec<T>::expecting(); }
  template <class Src>
  static json::Result<void> read(Src& s, T& out) {
    return json::Codec<T>::read(s, out);
  }
  template <class W>
  static void write(W& w, const T& v) {
    json::Codec<T>::write(w, v);
  }
};

// The same shapes twice: Fast may be read in place, Slow never.
template <bool kFast>
struct Gate {
  Bit a;
  Bit b;
  std::optional<std::string> label;
  std::vector<std::uint32_t> taps;
  Edge edge = Edge::Rise;
  friend bool operator==(const Gate&, const Gate&) = default;
};
template <bool kFast>
struct Inner {
  std::uint32_t n = 0;
  friend bool operator==(const Inner&, const Inner&) = default;
};
using InnerKind = std::variant<Inner<true>, Inner<false>>;
template <bool kFast>
struct Nest {
  InnerKind inner;
  friend bool operator==(const Nest&, const Nest&) = default;
};
struct Tie {
  friend bool operator==(const Tie&, const Tie&) = default;
};
template <bool kFast>
struct Wide {
  __int128 v = 0;
  friend bool operator==(const Wide&, const Wide&) = default;
};
template <bool kFast>
using Cell = std::variant<Gate<kFast>, Nest<kFast>, Tie, Wide<kFast>>;

}  // namespace

template <>
struct quor_base::EnumTable<Edge> {
  static constexpr std::array<EnumRow, 2> rows{{{"rise", ""}, {"fall", ""}}};
};
template <>
struct quor_json::Describe<Bit> {
  static constexpr auto json = external<Bit>("Bit", unit("zero"), unit("one"), newtype<std::uint32_t>("net"));
};
template <>
struct quor_json::Describe<Gate<true>> {
  using T = Gate<true>;
  static constexpr auto json = record<T>("Gate", field<&T::a>("a"), field<&T::b>("b"), field<&T::label>("label"),
                                         field<&T::taps>("taps").defaulted(), field<&T::edge>("edge").defaulted());
};
template <>
struct quor_json::Describe<Gate<false>> {
  using T = Gate<false>;
  static constexpr auto json =
      record<T>("Gate", field<&T::a>("a").codec<Held<Bit>>(), field<&T::b>("b"), field<&T::label>("label"),
                field<&T::taps>("taps").defaulted(), field<&T::edge>("edge").defaulted());
};
template <>
struct quor_json::Describe<Inner<true>> {
  static constexpr auto json = record<Inner<true>>("Inner", field<&Inner<true>::n>("n"));
};
template <>
struct quor_json::Describe<Inner<false>> {
  static constexpr auto json = record<Inner<false>>("Inner", field<&Inner<false>::n>("n").codec<Held<std::uint32_t>>());
};
// Nested tags: the inner union shares the outer tag's name.
template <>
struct quor_json::Describe<InnerKind> {
  static constexpr auto json = internal<InnerKind>("InnerKind", "op", alt<Inner<true>>("in", "In"),
                                                   alt<Inner<false>>("held", "Held"));
};
template <>
struct quor_json::Describe<Nest<true>> {
  static constexpr auto json = record<Nest<true>>("Nest", field<&Nest<true>::inner>("inner"));
};
template <>
struct quor_json::Describe<Nest<false>> {
  static constexpr auto json =
      record<Nest<false>>("Nest", field<&Nest<false>::inner>("inner").codec<Held<InnerKind>>());
};
template <>
struct quor_json::Describe<Tie> {
  static constexpr auto json = record<Tie>("Tie");
};
template <>
struct quor_json::Describe<Wide<true>> {
  static constexpr auto json = record<Wide<true>>("Wide", field<&Wide<true>::v>("v"));
};
template <>
struct quor_json::Describe<Wide<false>> {
  static constexpr auto json = record<Wide<false>>("Wide", field<&Wide<false>::v>("v").codec<Held<__int128>>());
};
template <>
struct quor_json::Describe<Cell<true>> {
  static constexpr auto json = internal<Cell<true>>("Cell", "op", alt<Gate<true>>("and", "And"),
                                                    alt<Nest<true>>("nest", "Nest"), unit("tie"),
                                                    alt<Wide<true>>("wide", "Wide"));
};
template <>
struct quor_json::Describe<Cell<false>> {
  static constexpr auto json = internal<Cell<false>>("Cell", "op", alt<Gate<false>>("and", "And"),
                                                     alt<Nest<false>>("nest", "Nest"), unit("tie"),
                                                     alt<Wide<false>>("wide", "Wide"));
};

namespace {

// The premise of the comparison: which variants each twin reads in place.
// 128-bit fields and tag-only variants are always buffered.
static_assert(json::Codec<Cell<true>>::in_place == std::array{true, true, false, false});
static_assert(json::Codec<Cell<false>>::in_place == std::array{false, false, false, false});

template <bool kFast>
std::string outcome(std::string_view text) {
  auto r = json::read<std::vector<Cell<kFast>>>(text);
  if (!r) return r.error().describe();
  return json::to_compact(*r);
}

void expect_same(std::string_view text) {
  SCOPED_TRACE(text);
  EXPECT_EQ(outcome<true>(text), outcome<false>(text));
}

TEST(InPlace, TagAnywhereReadsAsBuffered) {
  // Accepted: the value is the same wherever the tag stands.
  const std::string canonical = R"([{"op":"and","a":"zero","b":{"net":3},"label":"x","taps":[1,2],"edge":"fall"}])";
  const std::string accepted[] = {
      canonical,
      R"([{"a":"zero","op":"and","b":{"net":3},"label":"x","taps":[1,2],"edge":"fall"}])",
      R"([{"a":"zero","b":{"net":3},"label":"x","taps":[1,2],"edge":"fall","op":"and"}])",
      R"([ { "label" : "x" , "op" : "and" ,
            "edge":{"fall":null}, "b" : {"net":3}, "taps":[1,2], "a":{"zero":null} } ])",
      R"([{"\u006fp":"\u0061nd","\u0061":"zero","b":{"net":3},"label":"x","taps":[1,2],"edge":"fall"}])",
  };
  for (const auto& text : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome<true>(text), canonical);
    EXPECT_EQ(outcome<false>(text), canonical);
  }
  // Accepted only because buffered content accepts it: {} as a unit value.
  EXPECT_EQ(outcome<true>(R"([{"op":"and","a":{"zero":{}},"b":"one"}])"), R"([{"op":"and","a":"zero","b":"one","taps":[],"edge":"rise"}])");
}

TEST(InPlace, ErrorsAndPositionsMatchTheBufferedReading) {
  const std::string deep = std::string(130, '[') + std::string(130, ']');
  const std::string rows[] = {
      // The fields are judged only once the object has closed ...
      R"([{"op":"and","a":5,"b":"one"}, 1])",
      R"([{"a":5,"op":"and","b":"one"}])",
      R"([{"op":"and","a":"one"} ])",
      R"([{"op":"and","a":"one","b":"one","c":1}])",
      R"([{"op":"and","a":"one","a":"one","b":"one"}])",
      R"([{"op":"and","a":"one","b":"one","edge":"up"}])",
      R"([{"op":"and","a":"one","b":"one","taps":[1,"2"]}])",
      R"([{"op":"and","a":"one","b":"one","label":7}])",
      R"([{"op":"and","a":"net","b":"one"}])",
      R"([{"op":"and","a":{"net":1,"one":null},"b":"one"}])",
      R"([{"op":"and","a":7,"b":"one"}])",
      R"([{"op":"and","a":"one","b":"one","edge":{"fall":{}}}])",
      // ... so a syntax error after a bad field wins ...
      R"([{"op":"and","a":5,"b":tru}])",
      R"([{"op":"and","a":5,"b":"one")",
      R"([{"op":"and","a":5,"b":"one",}])",
      R"([{"op":"and","a":5,"b":"one" "c":1}])",
      R"([{"op":"and","a":"one","b":"one","label":"\x"}])",
      "[{\"op\":\"and\",\"a\":\"one\",\"b\":\"one\",\"label\":\"\xff\"}]",
      "[{\"x\":\"\xff\",\"op\":\"and\",\"a\":\"one\",\"b\":\"one\"}]",
      "[{\"op\":\"tie\",\"x\":[1,{\"y\":\"\xc3\"}]}]",
      "[{\"x\":" + deep + ",\"op\":\"and\",\"a\":\"one\",\"b\":\"one\"}]",
      "[{\"op\":\"and\",\"x\":" + deep + ",\"a\":\"one\",\"b\":\"one\"}]",
      // ... and so does a second tag.
      R"([{"op":"and","a":"one","op":"and","b":"one"}])",
      R"([{"a":"one","op":"and","b":"one","op":"and"}])",
      R"([{"a":5,"op":"and","\u006fp":"and"}])",
      // The tag itself is judged as soon as it is read.
      R"([{"a":5,"op":"nand","b":"one"}])",
      R"([{"op":1}])",
      R"([{"a":"one","b":"one"}])",
      R"([{}])",
      R"([{"op":"and",)",
      R"([{"op" "and"}])",
      // Other variants and forms.
      R"([{"op":"tie","x":[1,{"y":2}]},["tie"],["and","one",{"zero":{}}]])",
      R"([{"op":"wide","v":170141183460469231731687303715884105727}])",
      R"([{"v":-1,"op":"wide"}])",
      R"([{"op":"nest","inner":{"op":"in","n":1}},{"inner":{"n":2,"op":"held"},"op":"nest"}])",
      R"([{"op":"nest","inner":{"op":"in","n":-1}}])",
      R"([{"op":"nest","inner":{"op":"in","op":"in","n":1}}])",
      R"([{"op":"nest","inner":{"n":1,"op":"in"},"op":"nest"}])",
      R"([{"op":"nest","inner":["in",1]}])",
      R"([{"op":"nest","inner":["in",1,2]}])",
  };
  for (const auto& text : rows) expect_same(text);
}

// Random edits of valid documents: both twins agree on every outcome.
TEST(InPlace, MutatedDocumentsReadAsBuffered) {
  const std::string seeds[] = {
      R"([{"op":"and","a":"zero","b":{"net":3},"label":"x\u00e9","taps":[1,2],"edge":"fall"},{"op":"tie"}])",
      R"([{"b":{"one":null},"a":{"net":12},"op":"and","taps":[]},{"inner":{"op":"in","n":4},"op":"nest"}])",
      R"([{"op":"wide","v":-5},{"a":"one","b":"zero","op":"and","label":null,"edge":{"rise":null}}])",
  };
  const char alphabet[] = "{}[],:\"\\-0123456789abdnoprtuz \n\x01\xff";
  quor_json_test::MutatedDocuments docs(0x9E3779B97F4A7C15ULL, std::string_view(alphabet, sizeof alphabet - 1));
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string doc = docs.next(seeds);
    std::string fast = outcome<true>(doc);
    ASSERT_EQ(fast, outcome<false>(doc)) << doc;
    if (fast.starts_with("[")) ++accepted;
  }
  EXPECT_GT(accepted, 100);
}

// Names that need escaping are written the ordinary way.
struct Odd {
  std::uint32_t quote = 0;
  std::uint32_t plain = 0;
};

}  // namespace

template <>
struct quor_json::Describe<Odd> {
  static constexpr auto json = record<Odd>("Odd", field<&Odd::quote>("say \"hi\"\n"), field<&Odd::plain>("plain"));
};

namespace {

TEST(InPlace, DeclaredNamesNeedingEscapesAreEscaped) {
  Odd o{1, 2};
  EXPECT_EQ(json::to_compact(o), R"({"say \"hi\"\n":1,"plain":2})");
  EXPECT_EQ(json::to_indented(o), "{\n  \"say \\\"hi\\\"\\n\": 1,\n  \"plain\": 2\n}");
  EXPECT_EQ(json::to_compact_value(json::to_value(o)), R"({"plain":2,"say \"hi\"\n":1})");
  auto back = json::read<Odd>(json::to_compact(o));
  ASSERT_TRUE(back) << back.error().describe();
  EXPECT_EQ(back->quote, 1u);
}

}  // namespace
