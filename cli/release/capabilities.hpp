#pragma once
// The capabilities command: the user-facing engine operations of the
// installed, signed release, as text or as a JSON document.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "cli/release/capability_registry.hpp"
#include "cli/release/installed_release.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kPublicCapabilitiesSchema = "tessavirn.public-engine-capabilities.v1";
inline constexpr std::string_view kPublicCapabilitiesScope =
    "Only canonical registry surfaces with userFacing=true, kind=user-cli, and audience=user are listed. Surface names "
    "are engine-local contracts and do not imply an quor umbrella route. Internal, operator, runner, service, bench, "
    "desktop, web, and demo surfaces are excluded.";

enum class PublicStatus : std::uint8_t { Real, Partial, Unavailable, DefaultOff };

struct PublicCapabilitySource {
  std::string registry_schema_version;
  std::string installed_path;
  std::string manifest_sha256;
  std::string release_catalog_sha256;
  std::string immutable_release_id;
  void write_json(quor_json::Writer& w) const;
};

struct PublicStatusCounts {
  std::uint64_t real = 0, partial = 0, unavailable = 0, default_off = 0;
  void write_json(quor_json::Writer& w) const;
};

struct PublicEngineOperation {
  std::string id, engine, title, summary;
  PublicStatus status = PublicStatus::Real;
  RegistryStatus operation_registry_status = RegistryStatus::Real;
  RegistryStatus surface_registry_status = RegistryStatus::Real;
  std::string surface, notes;
  std::vector<Evidence> evidence;
  std::vector<std::string> gaps;
  void write_json(quor_json::Writer& w) const;
};

struct PublicEngineCapabilities {
  std::string schema;
  PublicCapabilitySource source;
  std::string scope;
  PublicStatusCounts counts;
  std::vector<PublicEngineOperation> operations;

  // Pretty-printed, two spaces per level, no final line feed.
  std::string json_text() const;
  // Header lines and one line per entry (and evidence), no final line feed.
  std::string text() const;
};

// Where the command writes and what it checks; tests point it at a release
// they built.
struct CapabilitiesOptions {
  ReleaseSettings release;
  int out_fd = 1;
};

ReleaseResult<void> print_engine_capabilities(bool json, const CapabilitiesOptions& options = {});
// The listing as it would be printed (text or JSON, with its final line
// feed); every check of the command is made first.
ReleaseResult<std::string> render_engine_capabilities(bool json, const ReleaseSettings& settings = {});

PublicEngineCapabilities build_public_capability_listing(const CapabilityRegistry& registry,
                                                         std::string manifest_sha256,
                                                         std::string release_catalog_sha256,
                                                         std::string immutable_release_id);
PublicStatus public_status(RegistryStatus operation, RegistryStatus surface);

}  // namespace quor_cli::release

template <>
struct quor_base::EnumTable<quor_cli::release::PublicStatus> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"real", ""}, {"partial", ""}, {"unavailable", ""}, {"default-off", ""}}};
};
