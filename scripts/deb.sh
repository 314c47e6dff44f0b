#!/usr/bin/env bash
# Builds the Debian package from the tree built in the folder named first
# (the programs as built, stripped): BUILD/deb/xybor_VERSION_ARCH.deb, and
# prints its path. VERSION is the build's (BUILD/VERSION); XYBOR_MAINTAINER
# names the package's maintainer ("Name <address>").
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
for f in "$dir/VERSION" "$dir/app/xybor" "$dir/tools/xybor_data/xybor-data"; do
  [ -e "$f" ] || { echo "deb: $f is missing; build first (make build)" >&2; exit 1; }
done
version=$(cat "$dir/VERSION")
arch=$(dpkg --print-architecture)
maintainer=${XYBOR_MAINTAINER:-The xybor developers <xybor@example.org>}
out=$(cd "$dir" && pwd)/deb
stage="$out/root"
rm -rf "$stage"
mkdir -p "$stage"
# Every file and folder of the package: readable by all, written by root.
umask 022

DESTDIR="$stage" cmake --install "$dir" --prefix /usr --strip >/dev/null
# The units go where this system's systemd looks for a package's units.
unitdir=$(pkg-config --variable=systemdsystemunitdir systemd 2>/dev/null || true)
unitdir=${unitdir:-/lib/systemd/system}
install -d "$stage$unitdir" "$stage/etc/logrotate.d"
install -m 0644 package/systemd/xybor-serve.service package/systemd/xybor-maint.service \
  package/systemd/xybor-maint.timer "$stage$unitdir/"
install -m 0644 package/debian/logrotate "$stage/etc/logrotate.d/xybor"
gzip -9nf "$stage"/usr/share/man/man6/*.6

# The package's changelog: this build, dated by its last commit.
doc="$stage/usr/share/doc/xybor"
date=$(git log -1 --format=%aD 2>/dev/null || date -R)
commit=$(git log -1 --format=%h 2>/dev/null || echo "no commit")
# A version with a Debian revision (XYBOR_VERSION=1.0-2) is a packaging of
# its own, whose changelog has the Debian name.
changelog=changelog.gz
case "$version" in *-*) changelog=changelog.Debian.gz ;; esac
printf 'xybor (%s) unstable; urgency=medium\n\n  * Built from commit %s.\n\n -- %s  %s\n' \
  "$version" "$commit" "$maintainer" "$date" | gzip -9n > "$doc/$changelog"

control="$stage/DEBIAN"
mkdir -p "$control"
install -m 0755 package/debian/postinst package/debian/prerm package/debian/postrm "$control/"
echo /etc/logrotate.d/xybor > "$control/conffiles"

# The shared libraries the programs need, as Debian's packages name them.
# dpkg-shlibdeps reads a debian/control of the source; a blank one serves.
shlib=$(mktemp -d)
trap 'rm -rf "$shlib"' EXIT
mkdir "$shlib/debian"
printf 'Source: xybor\n\nPackage: xybor\nArchitecture: any\n' > "$shlib/debian/control"
programs=()
for p in "$stage"/usr/games/*; do programs+=("$p"); done
(cd "$shlib" && dpkg-shlibdeps -O -e "${programs[@]}" 2>/dev/null) > "$shlib/substvars"
libs=$(sed -n 's/^shlibs:Depends=//p' "$shlib/substvars")

(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum) > "$control/md5sums"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)

cat > "$control/control" <<CONTROL
Package: xybor
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: ${libs:+$libs, }passwd, unzip
Recommends: logrotate, fonts-pc
Section: games
Priority: optional
Description: multi-node BBS door game of agents hunting Dr. Xybor
 Callers on several nodes at once play agents who hunt Dr. Xybor across a
 world of a hundred zones: they pick up diamonds, fight droids, run
 missions, equip themselves at the center's store and compare their ranks.
 Every node shares one game directory of FoxPro tables, which the sysop's
 own xBase tools can open while the game runs.
 .
 The package holds the door xybor for a BBS (Linux, a door on standard
 I/O or a DOOR32 socket), its telnet, SSH and web host xybor serve with a
 systemd service, the daily maintenance run with a systemd timer, the data
 builder xybor-data, the table doctor xbase-check and the upgrader
 xybor-install. It makes the system user xybor and the game directory
 /var/games/xybor.
CONTROL

deb="$out/xybor_${version}_${arch}.deb"
rm -f "$out"/xybor_*.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
