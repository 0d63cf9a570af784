#pragma once
// The engine capability catalogue a release carries: header, taxonomies and
// the operations, read strictly and checked as a whole.
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json.hpp"
#include "cli/release/registry_operation.hpp"
#include "cli/release/release_error.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kCapabilityRegistrySchemaRef = "./engine-capabilities.v1.schema.json";
inline constexpr std::size_t kMaxOwnerDocumentBytes = 4096;
inline constexpr std::size_t kMaxScopeEntries = 128;
inline constexpr std::size_t kMaxScopeTextBytes = 8192;
inline constexpr std::size_t kMaxOperations = 4096;
inline constexpr std::size_t kMaxTaxonomyMeaningBytes = 8192;

struct RegistryOwner {
  std::string repository;
  std::string document;
};

struct RegistryScope {
  std::vector<std::string> included;
  std::vector<std::string> excluded;
  std::string readiness_rule;
};

struct TaxonomyEntry {
  std::string id;
  std::string meaning;
};

struct CapabilityRegistry {
  std::string schema;
  std::string schema_version;
  RegistryOwner owner;
  RegistryScope scope;
  std::vector<TaxonomyEntry> status_taxonomy;
  std::vector<TaxonomyEntry> interface_taxonomy;
  std::vector<RegistryOperation> operations;

  static quor_json::Result<CapabilityRegistry> from_json_bytes(quor_base::ByteView bytes);
  // Any read failure becomes the one schema message.
  static ReleaseResult<CapabilityRegistry> parse(quor_base::ByteView bytes);
};

ReleaseResult<void> validate_capability_registry(const CapabilityRegistry& registry);
ReleaseResult<void> check_taxonomy(const std::vector<TaxonomyEntry>& taxonomy,
                                   const std::vector<std::string_view>& words);

}  // namespace quor_cli::release

template <>
struct quor_json::Describe<quor_cli::release::RegistryOwner> {
  using T = quor_cli::release::RegistryOwner;
  static constexpr auto json =
      record<T>("RegistryOwner", field<&T::repository>("repository"), field<&T::document>("document"));
};
template <>
struct quor_json::Describe<quor_cli::release::RegistryScope> {
  using T = quor_cli::release::RegistryScope;
  static constexpr auto json = record<T>("RegistryScope", field<&T::included>("included"),
                                         field<&T::excluded>("excluded"), field<&T::readiness_rule>("readinessRule"));
};
template <>
struct quor_json::Describe<quor_cli::release::TaxonomyEntry> {
  using T = quor_cli::release::TaxonomyEntry;
  static constexpr auto json = record<T>("TaxonomyEntry", field<&T::id>("id"), field<&T::meaning>("meaning"));
};
template <>
struct quor_json::Describe<quor_cli::release::CapabilityRegistry> {
  using T = quor_cli::release::CapabilityRegistry;
  static constexpr auto json =
      record<T>("CapabilityRegistry", field<&T::schema>("$schema"), field<&T::schema_version>("schemaVersion"),
                field<&T::owner>("owner"), field<&T::scope>("scope"), field<&T::status_taxonomy>("statusTaxonomy"),
                field<&T::interface_taxonomy>("interfaceTaxonomy"), field<&T::operations>("operations"));
};
