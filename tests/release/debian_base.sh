# A fresh Debian 12 for installing the package into: the base system is made
# once per machine with debootstrap (from the Debian mirror this machine's apt
# uses) and kept as a tarball outside the source tree; every run unpacks a
# fresh copy of it. Sourced by scripts/test-release.sh; needs root.

FUZEKI_BASE_CACHE=${FUZEKI_BASE_CACHE:-/var/cache/fuzeki-release}
FUZEKI_BASE_TARBALL=$FUZEKI_BASE_CACHE/bookworm-minbase.tar

# The first Debian mirror of bookworm's main component in apt's sources, in
# the one-line form or the deb822 form.
debian_mirror() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  local file
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  [ ${#files[@]} -gt 0 ] || return 1
  awk '
    /^[[:space:]]*deb[[:space:]]/ {
      for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) break
      if ($(i + 1) == "bookworm") { print $i; exit }
    }
    /^[[:space:]]*$/ { uris = ""; suites = ""; types = "" }
    /^Types:/ { types = $0 }
    /^URIs:/ { uris = $2 }
    /^Suites:/ { suites = $0 }
    types ~ /[[:space:]]deb([[:space:]]|$)/ && uris != "" && suites ~ /[[:space:]]bookworm([[:space:]]|$)/ {
      print uris; exit
    }
  ' "${files[@]}" | head -n 1 | grep .
}

# Makes the tarball unless it is there already (one maker at a time).
ensure_debian_base() {
  mkdir -p "$FUZEKI_BASE_CACHE"
  (
    flock 9
    [ -s "$FUZEKI_BASE_TARBALL" ] && exit 0
    local mirror
    mirror=$(debian_mirror) || { echo "no Debian bookworm mirror in apt's sources" >&2; exit 1; }
    local root
    root=$(mktemp -d "$FUZEKI_BASE_CACHE/root.XXXXXX")
    chmod 755 "$root"
    trap 'rm -rf "$root"' EXIT
    echo "Making the Debian 12 base system from $mirror (once per machine)" >&2
    debootstrap --variant=minbase bookworm "$root" "$mirror" >&2
    rm -rf "$root"/var/cache/apt/archives/*.deb
    tar -C "$root" --numeric-owner -cf "$FUZEKI_BASE_TARBALL.tmp" .
    mv "$FUZEKI_BASE_TARBALL.tmp" "$FUZEKI_BASE_TARBALL"
  ) 9>"$FUZEKI_BASE_CACHE/lock"
}

# A fresh copy of the base system in a new folder, with /proc and /dev
# mounted, the host's name servers and the host's apt date checks (a machine
# whose clock is ahead of the mirror's Release files turns them off). Prints
# the folder; remove_debian_root undoes it all.
new_debian_root() {
  local root
  root=$(mktemp -d /var/tmp/fuzeki-debian.XXXXXX)
  tar -C "$root" --numeric-owner -xf "$FUZEKI_BASE_TARBALL"
  # apt's download user must be able to reach its lists.
  chmod 755 "$root"
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  local option
  for option in Acquire::Check-Valid-Until Acquire::Check-Date; do
    if apt-config dump "$option" | grep -q '"false"'; then
      echo "$option \"false\";" >>"$root/etc/apt/apt.conf.d/99fuzeki-host-clock"
    fi
  done
  echo "$root"
}

remove_debian_root() {
  local root=$1
  [ -n "$root" ] && [ -d "$root" ] || return 0
  # Whatever still runs inside it was started by the test.
  local process
  for process in /proc/[0-9]*; do
    if [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ]; then
      kill -KILL "${process#/proc/}" 2>/dev/null || true
    fi
  done
  sleep 1
  umount "$root/dev" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  # Nothing may be mounted below it any more before it goes.
  if grep -q " $root/" /proc/mounts; then
    echo "still mounted below $root; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

# Runs a command in the root with a clean environment.
in_debian_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# Every path of the root outside apt's and dpkg's own records, caches and
# logs, one a line, sorted.
debian_root_files() {
  in_debian_root "$1" find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /tmp \
    -o -path /root -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg \
    -o -path /var/log \) -prune -o -print | LC_ALL=C sort
}
