#!/bin/bash
# Checks that a release manifest of the earlier line is bound to the closed,
# signed engine dependency and to the pinned Tcl runtime component, and
# claims nothing beyond the repository owner's authorization.
#
# usage: validate-release-eligibility.sh RELEASE_MANIFEST
set -euo pipefail
export LC_ALL=C

refuse() {
  printf '%s\n' "$1" >&2
  exit 1
}

if [[ $# -ne 1 ]]; then
  echo "usage: validate-release-eligibility.sh RELEASE_MANIFEST" >&2
  exit 2
fi
MANIFEST="$1"
[[ -f "$MANIFEST" && ! -L "$MANIFEST" ]] || refuse "release manifest must be a regular non-symlink file"
SCRIPT_DIR="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"
ROOT="$(dirname "$SCRIPT_DIR")"
/bin/bash "$SCRIPT_DIR/engine-dependency.sh" check-lock
/bin/bash "$SCRIPT_DIR/tcl-runtime-component.sh" check-lock
ENGINE_LOCK="$ROOT/dependencies.lock.json"
TCL_LOCK="$ROOT/contracts/tcl-runtime-component.v1.json"
TCL_LOCK_SHA="$(sha256sum -- "$TCL_LOCK" | awk '{print $1}')"

jq -e --slurpfile e "$ENGINE_LOCK" --slurpfile t "$TCL_LOCK" --arg tsha "$TCL_LOCK_SHA" '
  ($e[0]) as $lock | ($t[0]) as $tcl | ($lock.resolution.release) as $rel |
  .schemaVersion == 6
  and .engineDependency.mode == "release"
  and (.engineDependency.release as $m |
    $m.available == true and $m.immutable == true and $m.releaseId == $rel.releaseId and $m.tag == $rel.tag
    and $m.archive == $rel.archive and $m.archiveSignature == $rel.archiveSignature
    and $m.checksumManifest == $rel.checksumManifest and $m.checksumSignature == $rel.checksumSignature
    and $m.target == $lock.target)
  and (.engineDependency.materializationReceipt | .schemaVersion == 2 and .identityBound == true
       and .embedded == false and .purpose == "release-candidate"
       and .verification == "immutable-signed-release-assets")
  and (.engineDependency.softwareBillOfMaterials as $s |
    $s.status == "authenticated" and $s.authenticated == true
    and $s.requiredComponentCount == ($lock.artifacts | length)
    and ([$s.components[] | {name, sbom}] | sort_by(.name))
        == ([$lock.artifacts[] | {name, sbom: .release.sbom}] | sort_by(.name)))
  and ([.engineDependency.materializedArtifacts.artifacts[] | {name, sha256}] | sort_by(.name))
      == ([$lock.artifacts[] | {name, sha256: .release.sha256}] | sort_by(.name))
  and (.softwareBillOfMaterials | .scope == "cli-vessk-dependencies-only" and .dependencyComplete == false
       and .externalEngineComponents == {"status": "authenticated-signed-release-references", "embedded": false,
         "requiredComponentCount": ($lock.artifacts | length),
         "manifestPath": "engineDependency.softwareBillOfMaterials.components"}
       and .bundledRuntimeComponents == {"status": "authenticated-source-pinned-signed-component",
         "requiredComponentCount": 1, "manifestPath": "artifacts.tclRuntimeComponent",
         "componentSbomPath": "components/tcl-runtime-component/payload/SBOM.spdx.json"})
  and (.artifacts.tclRuntimeComponent | .bundlePath == "components/tcl-runtime-component"
       and .fixedInstallDirectory == $tcl.component.fixedInstallDirectory
       and .catalogSha256 == $tcl.component.catalogSha256
       and .source == {"repository": $tcl.repository, "commit": $tcl.source.commit, "tree": $tcl.source.tree,
                       "directory": $tcl.source.directory, "materialization": "pinned-git-blobs"}
       and .dependencyLock.sha256 == $tsha
       and .runtimeSha256 == ([$tcl.sourceFiles[] | select(.path == "libtcl8.6.so")][0].sha256)
       and .bundleFileCount == 11 and .installedFileCount == 8)
  and (.redistributionPolicy | .status == "technical_gate_not_legal_approval"
       and .ownerAuthorization == "repository_owner_authorized")
  and .releaseEligibility == {"public": true, "authority": "repository_owner", "operatedBySingleOwner": true,
                              "independentApprovalClaimed": false, "legalApprovalClaimed": false, "reasons": []}
' "$MANIFEST" >/dev/null 2>&1 ||
  refuse "release manifest does not match the closed signed Engines dependency and repository-owner authorization"
echo "public release eligibility verified from signed immutable dependency inputs"
