#!/bin/bash
# Installs a release of the earlier (bash-installed) line. quor stages this
# installer with the rest of its release tooling but never starts it: the
# current line installs through drell-release.py.
#
# usage: install-release.sh DIST_DIR CATALOG SIGNATURE TRUSTED_PUBLIC_KEY EXPECTED_PUBLIC_KEY_SHA256 PREFIX
set -euo pipefail
export LC_ALL=C
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
umask 022
unset BASH_ENV CDPATH ENV PYTHONHOME PYTHONPATH
cd /

refuse() {
  printf '%s\n' "$1" >&2
  exit 1
}

if [[ $# -ne 6 ]]; then
  echo "usage: install-release.sh DIST_DIR CATALOG SIGNATURE TRUSTED_PUBLIC_KEY EXPECTED_PUBLIC_KEY_SHA256 PREFIX" >&2
  exit 2
fi
for input in "$1" "$2" "$3" "$4"; do
  [[ ! -L "$input" ]] || refuse "release installation input must not be a symlink"
done
for tool in awk cmp dirname find install jq mkdir mktemp mv openssl python3 realpath rm setpriv sha256sum stat; do
  command -v "$tool" >/dev/null 2>&1 || refuse "required release installation command is unavailable: $tool"
done
[[ "$(id -u)" == 0 ]] || refuse "release installation requires root for the fixed Tcl runtime component"
SCRIPT_DIR="$(dirname "$(realpath -e -- "${BASH_SOURCE[0]}")")"

require_trusted_root_ancestry() {
  local dir="$1" label="$2"
  while :; do
    [[ -d "$dir" && ! -L "$dir" && "$(realpath -e -- "$dir")" == "$dir" ]] ||
      refuse "$label contains a non-canonical directory: $dir"
    [[ "$(stat -c %u -- "$dir")" == 0 ]] || refuse "$label must be root-owned: $dir"
    (( (8#$(stat -c %a -- "$dir") & 8#022) == 0 )) || refuse "$label must not be group- or other-writable: $dir"
    [[ "$dir" == / ]] && break
    dir="$(dirname "$dir")"
  done
}
require_trusted_root_file() {
  local path="$1" label="$2"
  [[ -f "$path" && ! -L "$path" && "$(realpath -e -- "$path")" == "$path" ]] ||
    refuse "$label is missing, non-canonical, or a symlink: $path"
  [[ "$(stat -c '%u %h' -- "$path")" == "0 1" ]] || refuse "$label must be root-owned and single-linked: $path"
  (( (8#$(stat -c %a -- "$path") & 8#022) == 0 )) || refuse "$label must not be group- or other-writable: $path"
}
run_trusted_helper() {
  /usr/bin/env -i HOME=/root LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/bash "$@"
}

require_trusted_root_ancestry "$SCRIPT_DIR" "release installer source ancestry"
for helper in install-release.sh verify-release.sh release-catalog.sh validate-release-eligibility.sh \
  engine-dependency.sh cli-build-contract.py tcl-runtime-component.sh; do
  require_trusted_root_file "$SCRIPT_DIR/$helper" "release installer"
done

DIST="$1" CATALOG="$2" SIGNATURE="$3" KEY="$4" EXPECTED="$5" PREFIX="$6"
[[ "$EXPECTED" =~ ^[0-9a-f]{64}$ ]] || refuse "expected trusted public-key SHA-256 must be lowercase hexadecimal"
[[ "$PREFIX" == /* && "$PREFIX" != / && ! -L "$PREFIX" ]] || refuse "installation prefix must be a canonical real directory"
if [[ -e "$PREFIX" ]]; then
  [[ -d "$PREFIX" && "$(realpath -e -- "$PREFIX")" == "$PREFIX" ]] || refuse "installation prefix must be a canonical real directory"
  require_trusted_root_ancestry "$PREFIX" "installation prefix ancestry"
else
  PARENT="$(dirname "$PREFIX")"
  [[ -d "$PARENT" && ! -L "$PARENT" && "$(realpath -e -- "$PARENT")" == "$PARENT" ]] ||
    refuse "installation prefix parent must be an existing canonical directory"
  require_trusted_root_ancestry "$PARENT" "installation prefix ancestry"
fi
[[ ! -e "$PREFIX/bin/quor-engine-job" && ! -L "$PREFIX/bin/quor-engine-job" ]] ||
  refuse "retired Engine Job path must be absent before installation: $PREFIX/bin/quor-engine-job"

require_trusted_root_ancestry /run "private release snapshot ancestry"
SNAPSHOT="$(mktemp -d /run/tessavirn-cli.install.XXXXXXXX)"
ACTIVATION=""
cleanup() {
  local path
  for path in "$SNAPSHOT" "$ACTIVATION"; do
    [[ -n "$path" ]] || continue
    case "$path" in
      /run/tessavirn-cli.install.* | */share/tessavirn-cli/releases/*/.install.*) rm -rf -- "$path" ;;
      *) refuse "refusing to clean an unexpected installation staging path" ;;
    esac
  done
}
trap cleanup EXIT
[[ "$(stat -c '%a %u %g' -- "$SNAPSHOT")" == "700 0 0" ]] ||
  refuse "private release snapshot directory ownership or mode is invalid"

# Copies one input without following links; refuses anything but a bounded,
# single-link regular file that stays the same while it is copied.
python3 -I - "$CATALOG" "$SNAPSHOT/RELEASE-CATALOG.json" 1048576 "$SIGNATURE" "$SNAPSHOT/RELEASE-CATALOG.json.sig" 16384 \
  "$KEY" "$SNAPSHOT/TRUSTED-PUBLIC-KEY.pem" 65536 <<'PY'
import os, stat, sys
args = sys.argv[1:]
for i in range(0, len(args), 3):
    src, dst, limit = args[i], args[i + 1], int(args[i + 2])
    fd = os.open(src, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    st = os.fstat(fd)
    if not stat.S_ISREG(st.st_mode) or st.st_nlink != 1 or not 1 <= st.st_size <= limit:
        sys.exit("release input is not a bounded single-link regular file: " + src)
    data = os.read(fd, limit + 1)
    after = os.fstat(fd)
    if len(data) != st.st_size or (st.st_ino, st.st_size, st.st_mtime_ns) != (after.st_ino, after.st_size, after.st_mtime_ns):
        sys.exit("release input changed while it was copied: " + src)
    with open(dst, "xb") as out:
        out.write(data)
    os.chmod(dst, 0o644)
PY
S_CATALOG="$SNAPSHOT/RELEASE-CATALOG.json"
S_SIGNATURE="$SNAPSHOT/RELEASE-CATALOG.json.sig"
S_KEY="$SNAPSHOT/TRUSTED-PUBLIC-KEY.pem"
openssl pkey -pubin -in "$S_KEY" -outform DER -out "$SNAPSHOT/key.der" 2>/dev/null ||
  refuse "trusted public key is not a supported PEM public key"
[[ "$(sha256sum -- "$SNAPSHOT/key.der" | awk '{print $1}')" == "$EXPECTED" ]] ||
  refuse "trusted public-key SHA-256 does not match the operator input"
rm -f -- "$SNAPSHOT/key.der"
openssl dgst -sha256 -verify "$S_KEY" -signature "$S_SIGNATURE" "$S_CATALOG" >/dev/null 2>&1 ||
  refuse "detached release catalog signature is invalid"

mkdir -m 0755 -- "$SNAPSHOT/payload"
python3 -I - "$S_CATALOG" "$DIST" "$SNAPSHOT/payload" <<'PY'
import hashlib, json, os, re, stat, sys
catalog_path, dist, out = sys.argv[1:]
def no_dup(pairs):
    d = {}
    for k, v in pairs:
        if k in d:
            sys.exit("release catalog contains a duplicate key: " + k)
        d[k] = v
    return d
catalog = json.load(open(catalog_path, "rb"), object_pairs_hook=no_dup)
part = re.compile(r"[A-Za-z0-9][A-Za-z0-9._+-]*")
path_re = re.compile(r"[A-Za-z0-9][A-Za-z0-9._+-]*(?:/[A-Za-z0-9][A-Za-z0-9._+-]*)*")
for v in (catalog["package"]["version"], catalog["package"]["target"]):
    if not isinstance(v, str) or len(v) > 128 or not part.fullmatch(v):
        sys.exit("release identity is not a safe path component")
files = catalog["payload"]["files"]
if len(files) != 47 or any(set(r) != {"mode", "path", "sha256", "size"} for r in files):
    sys.exit("release catalog must list exactly 47 payload records")
paths = [r["path"] for r in files]
if paths != sorted(set(paths)) or sum(r["size"] for r in files) > 2147483648:
    sys.exit("release catalog payload paths must be unique and sorted")
for r in files:
    p = r["path"]
    if len(p) > 512 or not path_re.fullmatch(p) or any(len(c) > 128 for c in p.split("/")):
        sys.exit("release catalog payload path is unsafe: %s" % p)
    if type(r["size"]) is not int or not 1 <= r["size"] <= 1073741824:
        sys.exit("release catalog payload size is invalid: %s" % p)
    fd = os.open(dist, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC)
    for c in p.split("/")[:-1]:
        nfd = os.open(c, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=fd)
        os.close(fd)
        fd = nfd
    src = os.open(p.split("/")[-1], os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=fd)
    os.close(fd)
    st = os.fstat(src)
    if (not stat.S_ISREG(st.st_mode) or st.st_nlink != 1 or st.st_size != r["size"]
            or "%o" % stat.S_IMODE(st.st_mode) != r["mode"]):
        sys.exit("release payload file does not match its record: %s" % p)
    data = os.read(src, r["size"] + 1)
    os.close(src)
    if len(data) != r["size"] or hashlib.sha256(data).hexdigest() != r["sha256"]:
        sys.exit("release payload file digest does not match its record: %s" % p)
    dst = os.path.join(out, p)
    os.makedirs(os.path.dirname(dst), 0o755, exist_ok=True)
    with open(dst, "xb") as f:
        f.write(data)
    os.chmod(dst, int(r["mode"], 8))
PY
run_trusted_helper "$SCRIPT_DIR/verify-release.sh" "$SNAPSHOT/payload" "$S_CATALOG" "$S_SIGNATURE" "$S_KEY" "$EXPECTED" >/dev/null

PROGRAMS=(quor quor-mcp quor-riru quor-rtl quor-cx quor-physical-runner quor-qj-runner quor-qj-sta-graph-check
  quor-rodero quor-rtl-analyze quor-sv-frontend quor-sv-immediate-review quor-sv-interprocess-review
  quor-golden-diff quor-trace quor-tcl quor-tcl-local-runner quor-zodu-local-runner quor-eda-artifact-inspect
  quor-reports quor-lab quor-xls quor-compute quor-packed-cuda quor-rtl-cuda quor-ide-workspace)
VERSION="$(jq -r .package.version "$S_CATALOG")"
TARGET="$(jq -r .package.target "$S_CATALOG")"
mkdir -p -m 0755 -- "$PREFIX"
RELEASE_PARENT="$PREFIX/share/tessavirn-cli/releases/$VERSION"
RELEASE="$RELEASE_PARENT/$TARGET"
[[ ! -e "$RELEASE" && ! -L "$RELEASE" ]] || refuse "release is already installed"
for program in "${PROGRAMS[@]}"; do
  [[ ! -e "$PREFIX/bin/$program" && ! -L "$PREFIX/bin/$program" ]] ||
    refuse "installation would overwrite an existing binary: $PREFIX/bin/$program"
done
for dir in "$PREFIX/bin" "$PREFIX/share" "$PREFIX/share/tessavirn-cli" "$PREFIX/share/tessavirn-cli/releases" "$RELEASE_PARENT"; do
  [[ ! -L "$dir" ]] || refuse "installation destination must not be a symlink: $dir"
  if [[ -e "$dir" ]]; then
    require_trusted_root_ancestry "$dir" "installation destination ancestry"
  else
    mkdir -m 0755 -- "$dir"
  fi
done
ACTIVATION="$(mktemp -d "$RELEASE_PARENT/.install.XXXXXXXX")"
[[ "$(stat -c '%a %u %g' -- "$ACTIVATION")" == "700 0 0" ]] ||
  refuse "private release snapshot directory ownership or mode is invalid"
cp -a -- "$SNAPSHOT/payload" "$ACTIVATION/payload"
install -m 0644 -- "$S_CATALOG" "$S_SIGNATURE" "$S_KEY" "$ACTIVATION/"
run_trusted_helper "$SCRIPT_DIR/verify-release.sh" "$ACTIVATION/payload" "$ACTIVATION/RELEASE-CATALOG.json" \
  "$ACTIVATION/RELEASE-CATALOG.json.sig" "$ACTIVATION/TRUSTED-PUBLIC-KEY.pem" "$EXPECTED" >/dev/null
CAPABILITY_SHA="$(jq -r '.payload.files[] | select(.path == "contracts/engine-capabilities.v1.json") | .sha256' "$S_CATALOG")"
jq -S -n --arg v "$VERSION" --arg t "$TARGET" --arg k "$EXPECTED" --arg id "$(jq -r .immutableId "$S_CATALOG")" \
  --arg c "$(sha256sum -- "$S_CATALOG" | awk '{print $1}')" --arg s "$(sha256sum -- "$S_SIGNATURE" | awk '{print $1}')" \
  --arg cap "$CAPABILITY_SHA" --argjson bins "$(printf 'bin/%s\n' "${PROGRAMS[@]}" | jq -R . | jq -sc .)" '
  {schemaVersion: 2, packageVersion: $v, target: $t, immutableId: $id, trustedPublicKeySha256: $k,
   catalogSha256: $c, signatureSha256: $s, binaryPaths: $bins,
   engineCapabilityCatalog: {path: "payload/contracts/engine-capabilities.v1.json",
                             schemaVersion: "tessavirn.engine-capabilities.v1", sha256: $cap}}' \
  >"$ACTIVATION/INSTALL-RECEIPT.json"
chmod 0644 -- "$ACTIVATION/INSTALL-RECEIPT.json"

BUNDLE="$ACTIVATION/payload/components/tcl-runtime-component"
run_trusted_helper "$SCRIPT_DIR/tcl-runtime-component.sh" install-bundle "$BUNDLE" >/dev/null ||
  refuse "fixed Tcl runtime component installation failed"
chmod 0755 -- "$ACTIVATION"
READINESS="$(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all --no-new-privs \
  /usr/bin/env -i HOME=/nonexistent LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  "$ACTIVATION/payload/quor-tcl" readiness --format json 2>/dev/null)" || {
  run_trusted_helper "$SCRIPT_DIR/tcl-runtime-component.sh" uninstall-bundle "$BUNDLE" >/dev/null || true
  refuse "installed Tcl runtime component readiness check failed"
}
jq -e '.schemaVersion == "tessavirn.eda-tcl-runtime-component-readiness.v1" and .installedQualified == true
  and .cryptographicVerifierLinked == true and .scriptExecutionAllowed == false and .blocker == null' \
  <<<"$READINESS" >/dev/null 2>&1 || {
  run_trusted_helper "$SCRIPT_DIR/tcl-runtime-component.sh" uninstall-bundle "$BUNDLE" >/dev/null || true
  refuse "installed Tcl runtime component failed cryptographic readiness"
}

INSTALLED=()
rollback() {
  local program
  for program in "${INSTALLED[@]}"; do
    if cmp -s -- "$PREFIX/bin/$program" "$ACTIVATION/payload/$program"; then rm -f -- "$PREFIX/bin/$program"; fi
  done
  run_trusted_helper "$SCRIPT_DIR/tcl-runtime-component.sh" uninstall-bundle "$BUNDLE" >/dev/null || true
}
for program in "${PROGRAMS[@]}"; do
  if ! install -m 0755 -- "$ACTIVATION/payload/$program" "$PREFIX/bin/$program"; then
    rollback
    refuse "binary installation failed; release activation was rolled back"
  fi
  INSTALLED+=("$program")
done
if ! mv -T -- "$ACTIVATION" "$RELEASE"; then
  rollback
  refuse "release activation failed after Tcl runtime component installation"
fi
ACTIVATION=""
echo "installed $(jq -r .immutableId "$RELEASE/RELEASE-CATALOG.json") under $PREFIX"
