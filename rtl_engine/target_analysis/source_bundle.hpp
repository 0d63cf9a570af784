#pragma once
// The source bundle that target analysis reads from standard input: named
// source texts, translation-unit roots, include directories, defines and
// the one top. Paths are logical names inside the bundle and never touch the
// file system. Reading is strict; the validity rules are admission's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"

namespace quor_rtl_engine::target_analysis {

inline constexpr std::string_view kSourceBundleSchema = "rtl-source-bundle.v1";

struct TargetAnalysisSourceV1 {
  std::string path;
  std::string text;
  bool operator==(const TargetAnalysisSourceV1&) const = default;

  static quor_json::Result<TargetAnalysisSourceV1> read_json(quor_base::ByteView bytes);
};

struct TargetAnalysisDefineV1 {
  std::string name;
  std::optional<std::string> value;  // absent or null: a define without a value
  bool operator==(const TargetAnalysisDefineV1&) const = default;

  static quor_json::Result<TargetAnalysisDefineV1> read_json(quor_base::ByteView bytes);
};

struct TargetAnalysisSourceBundleV1 {
  std::string schema;
  std::vector<TargetAnalysisSourceV1> sources;
  std::vector<std::string> roots;
  std::vector<std::string> include_dirs;           // absent: empty
  std::vector<TargetAnalysisDefineV1> defines;     // absent: empty
  std::optional<std::vector<std::string>> tops;    // absent or null: none
  bool operator==(const TargetAnalysisSourceBundleV1&) const = default;

  static quor_json::Result<TargetAnalysisSourceBundleV1> read_json(quor_base::ByteView bytes);
};

}  // namespace quor_rtl_engine::target_analysis

template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisSourceV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisSourceV1;
  static constexpr auto json =
      record<T>("TargetAnalysisSourceV1", field<&T::path>("path"), field<&T::text>("text"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisDefineV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisDefineV1;
  static constexpr auto json =
      record<T>("TargetAnalysisDefineV1", field<&T::name>("name"), field<&T::value>("value").defaulted());
};
template <>
struct quor_json::Describe<quor_rtl_engine::target_analysis::TargetAnalysisSourceBundleV1> {
  using T = quor_rtl_engine::target_analysis::TargetAnalysisSourceBundleV1;
  // The last three may be left off the end of the array form.
  static constexpr auto json = record<T>(
      "TargetAnalysisSourceBundleV1", field<&T::schema>("schema"), field<&T::sources>("sources"),
      field<&T::roots>("roots"), field<&T::include_dirs>("include_dirs").defaulted(),
      field<&T::defines>("defines").defaulted(), field<&T::tops>("tops").defaulted());
};
