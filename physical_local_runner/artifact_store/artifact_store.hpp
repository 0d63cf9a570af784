#pragma once
// The physical artifact store: typed command results kept inside a
// workspace below ".tessavirn/artifacts/physical", content-addressed and
// append-only. An entry is a result's canonical bytes under
// "results/<entry id>.json" (the entry id being their SHA-256) and the
// manifest that binds it, under "manifests/<entry id>.json". Nothing is ever
// replaced: a second store of the same result returns the first manifest;
// other bytes under an entry id are reported, never overwritten. Every
// operation re-checks the store's directories first and re-validates what it
// reads.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/store/store.hpp"
#include "physical_local_runner/artifact_store/result_validation.hpp"

namespace quor_physical_local_runner::artifact_store {

inline constexpr std::array<std::string_view, 3> kStoreRoot{".tessavirn", "artifacts", "physical"};

// SHA-256 as 64 lowercase hexadecimal characters.
[[nodiscard]] std::string sha256_hex(quor_base::ByteView bytes);

class PhysicalArtifactStore {
 public:
  // Creates the store's directories as needed below the workspace (which
  // must be a real directory, not a link).
  static StoreResult<PhysicalArtifactStore> open(quor_base::ByteView workspace);

  // The JSON text of a command result: refused above the result limit before
  // it is parsed.
  StoreResult<PhysicalArtifactManifestV1> store_result_json(quor_base::ByteView text) const;
  StoreResult<PhysicalArtifactManifestV1> store_result(const PhysicalCommandResultV1& result) const;
  // Every manifest, ascending by entry id.
  StoreResult<std::vector<PhysicalArtifactManifestV1>> list() const;
  // The stored bytes of an entry after re-validating them and their manifest.
  StoreResult<quor_base::Bytes> load_result_json(std::string_view entry_id) const;
  StoreResult<PhysicalArtifactManifestV1> read_manifest(std::string_view entry_id) const;
  StoreResult<void> verify_boundary() const;

  const quor_base::Bytes& workspace_root() const { return paths_.workspace_root(); }
  const quor_base::Bytes& store_root() const { return paths_.store_dir(); }

 private:
  explicit PhysicalArtifactStore(quor_base::store::PathStore paths) : paths_(std::move(paths)) {}
  // Storing a result read from `presented` (when given).
  StoreResult<PhysicalArtifactManifestV1> store_validated(const PhysicalCommandResultV1& result,
                                                          std::optional<quor_base::ByteView> presented) const;
  quor_base::store::PathStore paths_;
};

}  // namespace quor_physical_local_runner::artifact_store
