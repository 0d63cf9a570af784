#pragma once
// The operation records of the engine capability catalogue: what each
// engine operation is, how ready it is, through which surfaces it is
// offered, and the evidence behind each surface.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "cli/release/release_error.hpp"

namespace quor_cli::release {

enum class RegistryStatus : std::uint8_t { Real, Partial, Scaffold, Demo, Internal, DefaultOff, Unsupported };
enum class SurfaceKind : std::uint8_t { UserCli, Library, Runner, Service, Bench, DesktopIpc, WebHttp, Demo };
enum class SurfaceProduct : std::uint8_t { EngineLocal, PublicQuor, TessavirnIde, IsaDesignVelm, WorkspaceWeb };
enum class SurfaceAudience : std::uint8_t { User, Operator, Internal };
enum class EvidenceRole : std::uint8_t { Implementation, Contract, Manifest, Qualification };

inline constexpr std::size_t kMaxOperationTextBytes = 8192;
inline constexpr std::size_t kMaxOperationOwnerBytes = 1024;
inline constexpr std::size_t kMaxSurfaces = 128;
inline constexpr std::size_t kMaxGaps = 128;
inline constexpr std::size_t kMaxSurfaceNameBytes = 4096;
inline constexpr std::size_t kMaxSurfaceNotesBytes = 32768;
inline constexpr std::size_t kMaxEvidence = 128;

struct Evidence {
  std::string repository;
  std::string path;
  EvidenceRole role = EvidenceRole::Implementation;
};

struct RegistrySurface {
  SurfaceKind kind = SurfaceKind::UserCli;
  SurfaceProduct product = SurfaceProduct::EngineLocal;
  std::string name;
  RegistryStatus status = RegistryStatus::Real;
  SurfaceAudience audience = SurfaceAudience::User;
  std::vector<Evidence> evidence;
  std::string notes;
};

struct RegistryReadiness {
  bool code_ready = false;
  bool installed_binding = false;
  bool local_qualification = false;
  std::optional<bool> exclusive_cpu_lease, fixed_stages, publisher, readback, executable, signed_profile, trust_root,
      qualified_cpu_host, component_qualified, resource_governor_qualified, live_lease;
};

struct RegistryOperation {
  std::string id;
  std::string engine;
  std::string title;
  std::string summary;
  std::string owner;
  RegistryStatus status = RegistryStatus::Real;
  bool user_facing = false;
  std::optional<RegistryReadiness> readiness;
  std::vector<RegistrySurface> surfaces;
  std::vector<std::string> gaps;
};

// The per-operation rules; `seen_ids` spans the whole document.
ReleaseResult<void> validate_registry_operation(const RegistryOperation& op, std::set<std::string>& seen_ids);

// The writers the public listing uses.
void write_registry_status(quor_json::Writer& w, RegistryStatus s);
void write_evidence_role(quor_json::Writer& w, EvidenceRole r);
void write_evidence(quor_json::Writer& w, const Evidence& e);

}  // namespace quor_cli::release

template <>
struct quor_base::EnumTable<quor_cli::release::RegistryStatus> {
  static constexpr std::array<EnumRow, 7> rows{{{"real", ""},
                                                {"partial", ""},
                                                {"scaffold", ""},
                                                {"demo", ""},
                                                {"internal", ""},
                                                {"default-off", ""},
                                                {"unsupported", ""}}};
};
template <>
struct quor_base::EnumTable<quor_cli::release::SurfaceKind> {
  static constexpr std::array<EnumRow, 8> rows{{{"user-cli", ""},
                                                {"library", ""},
                                                {"runner", ""},
                                                {"service", ""},
                                                {"bench", ""},
                                                {"desktop-ipc", ""},
                                                {"web-http", ""},
                                                {"demo", ""}}};
};
template <>
struct quor_base::EnumTable<quor_cli::release::SurfaceProduct> {
  static constexpr std::array<EnumRow, 5> rows{{{"engine-local", ""},
                                                {"public-quor", ""},
                                                {"tessavirn-ide", ""},
                                                {"isa-design-velm", ""},
                                                {"workspace-web", ""}}};
};
template <>
struct quor_base::EnumTable<quor_cli::release::SurfaceAudience> {
  static constexpr std::array<EnumRow, 3> rows{{{"user", ""}, {"operator", ""}, {"internal", ""}}};
};
template <>
struct quor_base::EnumTable<quor_cli::release::EvidenceRole> {
  static constexpr std::array<EnumRow, 4> rows{
      {{"implementation", ""}, {"contract", ""}, {"manifest", ""}, {"qualification", ""}}};
};

template <>
struct quor_json::Describe<quor_cli::release::Evidence> {
  using T = quor_cli::release::Evidence;
  static constexpr auto json =
      record<T>("Evidence", field<&T::repository>("repository"), field<&T::path>("path"), field<&T::role>("role"));
};
template <>
struct quor_json::Describe<quor_cli::release::RegistrySurface> {
  using T = quor_cli::release::RegistrySurface;
  static constexpr auto json = record<T>("RegistrySurface", field<&T::kind>("kind"), field<&T::product>("product"),
                                         field<&T::name>("name"), field<&T::status>("status"),
                                         field<&T::audience>("audience"), field<&T::evidence>("evidence"),
                                         field<&T::notes>("notes"));
};
template <>
struct quor_json::Describe<quor_cli::release::RegistryReadiness> {
  using T = quor_cli::release::RegistryReadiness;
  static constexpr auto json = record<T>(
      "RegistryReadiness", field<&T::code_ready>("codeReady"), field<&T::installed_binding>("installedBinding"),
      field<&T::local_qualification>("localQualification"), field<&T::exclusive_cpu_lease>("exclusiveCpuLease"),
      field<&T::fixed_stages>("fixedStages"), field<&T::publisher>("publisher"), field<&T::readback>("readback"),
      field<&T::executable>("executable"), field<&T::signed_profile>("signedProfile"),
      field<&T::trust_root>("trustRoot"), field<&T::qualified_cpu_host>("qualifiedCpuHost"),
      field<&T::component_qualified>("componentQualified"),
      field<&T::resource_governor_qualified>("resourceGovernorQualified"), field<&T::live_lease>("liveLease"));
};
template <>
struct quor_json::Describe<quor_cli::release::RegistryOperation> {
  using T = quor_cli::release::RegistryOperation;
  static constexpr auto json =
      record<T>("RegistryOperation", field<&T::id>("id"), field<&T::engine>("engine"), field<&T::title>("title"),
                field<&T::summary>("summary"), field<&T::owner>("owner"), field<&T::status>("status"),
                field<&T::user_facing>("userFacing"), field<&T::readiness>("readiness"),
                field<&T::surfaces>("surfaces"), field<&T::gaps>("gaps"));
};
