#!/usr/bin/env bash
# Makes the Debian package from a built tree configured with the prefix /usr,
# the way Debian's own tools would: the install staged, the binaries
# stripped, manual pages and changelog compressed, the licence as the
# machine-readable copyright file, Depends found from the binary's libraries
# (dpkg-shlibdeps), the control file written by dpkg-gencontrol.
#
#   packaging/debian/make_deb.sh BUILD_DIR OUTPUT_DIR
#
# Prints the package's path. Needs dpkg-dev and binutils; not root.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUTPUT_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
output=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
stage=$work/stage
mkdir -m 755 "$stage"

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

# What dh_strip does: no symbols, no comment or note sections.
while IFS= read -r -d '' file; do
  if file --brief "$file" | grep -q '^ELF'; then
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
  fi
done < <(find "$stage" -type f -perm -u+x -print0)

# Manual pages and the changelog compressed, reproducibly.
find "$stage/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +
doc=$stage/usr/share/doc/fuzeki
mkdir -p "$doc"
gzip -9n <"$build/packaging/debian/changelog" >"$doc/changelog.gz"

# The licence in the machine-readable copyright format: its copyright line,
# then its text as the Expat licence (the MIT licence's Debian name).
awk '
  BEGIN {
    print "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    print "Upstream-Name: Fuzeki"
    print ""
    print "Files: *"
  }
  !holder && /^Copyright \(c\) / {
    holder = substr($0, 15)
    print "Copyright: " holder
    print "License: Expat"
    print ""
    print "License: Expat"
    next
  }
  holder && !started && /^[[:space:]]*$/ { next }
  holder {
    started = 1
    if ($0 ~ /^[[:space:]]*$/) print " ."; else print " " $0
  }
  END { if (!holder) exit 1 }
' "$source_dir/LICENSE" >"$doc/copyright"

# The control file, Depends from the binaries' libraries.
mkdir "$work/debian"
cp "$build/packaging/debian/control" "$build/packaging/debian/changelog" "$work/debian/"
elf=()
while IFS= read -r -d '' file; do
  if file --brief "$file" | grep -q '^ELF'; then elf+=("$file"); fi
done < <(find "$stage/usr" -type f -perm -u+x -print0)
mkdir -m 755 "$stage/DEBIAN"
(
  cd "$work"
  dpkg-shlibdeps -Tdebian/substvars "${elf[@]#"$work/"}"
  dpkg-gencontrol -pfuzeki -Pstage -Tdebian/substvars -fdebian/files
)
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

dpkg-deb --root-owner-group --build "$stage" "$output" >/dev/null
version=$(dpkg-parsechangelog -l"$work/debian/changelog" -SVersion)
echo "$output/fuzeki_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
