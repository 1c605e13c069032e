#!/usr/bin/env bash
# The README's Installing section typed in a fresh clone (of the committed
# HEAD of SOURCE_DIR): every line of its sh blocks in order, as a sysop
# types them, each printing no compiler or CMake warning. Lines starting with sudo run through sudo where the test is
# not root, and as they are, without sudo, where it is root (as the README
# tells root to type them). What the test leaves out or stages, and why:
# - apt-get update and apt-get install run only when a package they name is
#   missing (CI installs them all first);
# - `cmake --install` installs under a staging directory (DESTDIR), so that
#   the test changes nothing in /usr/local, and the uninstall line removes
#   the files from there (the manifest it reads is given the staging
#   directory's names);
# - `apt install ./build-release/...deb` installs in CI (CI=true) only, as
#   the package test does; elsewhere the file it names is checked.
#   readme_install.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
for tool in git cmake ninja g++ dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "readme_install: skipped: $tool is missing"; exit 77; }
done
if ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
  echo "readme_install: skipped: $source_dir is not a git checkout"
  exit 77
fi
if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "readme_install: skipped: not root, and sudo asks for a password"
  exit 77
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "readme_install: $*" >&2; exit 1; }

git clone -q "$source_dir" "$dir/clone"
cd "$dir/clone"

# sudo as the README means it: as root, the line without sudo; otherwise
# sudo, keeping the staging directory.
mkdir "$dir/bin"
cat >"$dir/bin/sudo" <<'EOF'
#!/bin/sh
[ "$(id -u)" -eq 0 ] && exec "$@"
exec /usr/bin/sudo -n --preserve-env=DESTDIR,DEBIAN_FRONTEND "$@"
EOF
chmod +x "$dir/bin/sudo"
export PATH=$dir/bin:$PATH DESTDIR=$dir/staged DEBIAN_FRONTEND=noninteractive

# The section's sh blocks, their lines in order (indented in the list).
awk '/^## Installing/ {inside = 1; next} inside && /^## / {exit}
     inside && /^ *```sh$/ {block = 1; next} block && /^ *```$/ {block = 0; next}
     block {sub(/^ +/, ""); print}' README.md >"$dir/lines"
[ -s "$dir/lines" ] || fail "the README's Installing section has no sh block"

missing_packages() {
  local p
  for p in "$@"; do
    case $p in -*) continue ;; esac
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
all_packages=$(sed -n 's/^sudo apt-get install -y //p' "$dir/lines" | tr ' ' '\n' | sort -u)
# shellcheck disable=SC2086
need=$(missing_packages $all_packages)

n=0
while IFS= read -r line; do
  n=$((n + 1))
  out=$dir/line-$n.out
  case $line in
    "sudo apt-get update" | "sudo apt-get install -y "*)
      if [ -z "$need" ]; then
        echo "readme_install: $line: every package is installed already"
        continue
      fi ;;
    "sudo apt install ./"*.deb)
      deb=${line#sudo apt install ./}
      [ -f "$deb" ] || fail "'$line': there is no $deb"
      [ "$(dpkg-deb -f "$deb" Package)" = busyplot ] || fail "$deb is not the busyplot package"
      if [ "${CI:-}" != true ]; then
        echo "readme_install: $line: $deb is the package (installed in CI only)"
        continue
      fi ;;
  esac
  echo "readme_install: $line"
  bash -c "set -e; $line" >"$out" 2>&1 </dev/null || { cat "$out" >&2; fail "'$line' failed"; }
  # The Release build as the README gives it prints no warning.
  if grep -E ': warning:|CMake Warning' "$out" >&2; then fail "'$line' printed warnings"; fi
  case $line in
    *"cmake --install "*)
      for path in /usr/local/bin/busyplot /usr/local/share/man/man1/busyplot.1.gz \
                  /usr/local/share/bash-completion/completions/busyplot; do
        [ -f "$DESTDIR$path" ] || fail "'$line' did not install $path"
      done
      "$DESTDIR/usr/local/bin/busyplot" --version | grep -qx 'busyplot [0-9.]*' ||
        fail "the installed program does not run"
      # The manifest names the places without the staging directory.
      sed -i "s|^|$DESTDIR|" build-release/install_manifest.txt ;;
    *"install_manifest.txt"*)
      left=$(find "$DESTDIR" -type f)
      [ -z "$left" ] || fail "'$line' left: $left" ;;
  esac
done <"$dir/lines"

grep -q 'cmake --install ' "$dir/lines" || fail "the README installs nothing with cmake --install"
grep -q 'install_manifest.txt' "$dir/lines" || fail "the README gives no uninstall of the /usr/local install"
grep -q '^sudo apt install ./build-release/' "$dir/lines" || fail "the README installs no package"
echo "readme_install: every line of the Installing section worked"
