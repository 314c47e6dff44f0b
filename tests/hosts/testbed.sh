#!/usr/bin/env bash
# A bed of hosts on this machine: one file server running glusterd with a
# volume on a brick in a temporary folder, and N hosts that mount the volume,
# each in a network namespace of its own (joined by a bridge in the file
# server's namespace) and a mount namespace of its own, so that a host's
# processes see only their own mount and a host can be cut off from the file
# server with nftables.
#
#   testbed.sh up DIR [HOSTS]     start it (HOSTS defaults to 2); DIR is new
#   testbed.sh run DIR HOST CMD…  run CMD on HOST (fs, h1, h2, …)
#   testbed.sh mount DIR HOST     print the folder where HOST sees the volume
#   testbed.sh addr DIR HOST      print HOST's address
#   testbed.sh cut DIR HOST       drop every packet between HOST and the others
#   testbed.sh heal DIR HOST      take the cut back
#   testbed.sh kill DIR HOST      SIGKILL every process of HOST but its mount
#   testbed.sh down DIR           stop everything it started and remove DIR
#
# Exits 77 (the suite's "skipped") with a line naming what is missing when
# it cannot run here: not root, or GlusterFS, nftables or FUSE absent.
set -euo pipefail

VOLUME=xybor
NET=10.231.0          # the bed's own addresses, inside its own namespaces
PERF_OFF=(performance.write-behind performance.quick-read
          performance.stat-prefetch performance.open-behind
          performance.flush-behind performance.io-cache
          performance.read-ahead performance.readdir-ahead
          performance.nl-cache)
# A host that stops answering is let go within seconds, its locks with it:
# the clients give up on the server after 5 s, the server on a client
# whose connection carries nothing after about 5 s.
TIMEOUTS=("network.ping-timeout 5" "client.tcp-user-timeout 5"
          "server.tcp-user-timeout 5" "server.keepalive-time 2"
          "server.keepalive-interval 1" "server.keepalive-count 3"
          "performance.md-cache-timeout 0")

die()  { echo "testbed: $*" >&2; exit 1; }
skip() { echo "testbed: skipped: $*" >&2; exit 77; }

need_tools() {
  [ "$(id -u)" -eq 0 ] || skip "needs root (network and mount namespaces)"
  command -v glusterd >/dev/null || skip "glusterd missing (Debian package glusterfs-server)"
  command -v mount.glusterfs >/dev/null || skip "mount.glusterfs missing (Debian package glusterfs-client)"
  command -v nft >/dev/null || skip "nft missing (Debian package nftables)"
  [ -c /dev/fuse ] || skip "/dev/fuse missing (FUSE)"
}

id_of()   { cat "$1/id"; }
ns_of()   { echo "xtb$(id_of "$1")-$2"; }
pid_of()  { cat "$1/$2/pid"; }
addr_of() { if [ "$2" = fs ]; then echo "$NET.1"; else echo "$NET.$((10 + ${2#h}))"; fi; }
mnt_of()  { echo "$1/$2/mnt"; }
in_host() { local dir=$1 host=$2; shift 2; nsenter -t "$(pid_of "$dir" "$host")" -m -n -- "$@"; }

# A process that holds HOST's mount namespace open for later nsenter calls.
start_holder() {
  local dir=$1 host=$2 setup=$3
  mkdir -p "$dir/$host"
  ip netns exec "$(ns_of "$dir" "$host")" unshare -m --propagation private \
    sh -c "$setup echo \$\$ > '$dir/$host/pid'; exec sleep infinity" \
    </dev/null >"$dir/$host/holder.log" 2>&1 &
  local i
  for i in $(seq 50); do [ -s "$dir/$host/pid" ] && return 0; sleep 0.1; done
  die "$host: its namespace did not come up (see $dir/$host/holder.log)"
}

link_host() {
  local dir=$1 host=$2 id; id=$(id_of "$dir")
  local ns; ns=$(ns_of "$dir" "$host")
  local a="x${id}${host}a" b="x${id}${host}b"
  ip netns add "$ns"
  ip link add "$a" type veth peer name "$b"
  ip link set "$a" netns "$(ns_of "$dir" fs)"
  ip link set "$b" netns "$ns"
  ip -n "$(ns_of "$dir" fs)" link set "$a" master br0 up
  ip -n "$ns" addr add "$(addr_of "$dir" "$host")/24" dev "$b"
  ip -n "$ns" link set "$b" up
  ip -n "$ns" link set lo up
}

gluster_cli() { in_host "$1" fs gluster --mode=script "${@:2}"; }

up() {
  local dir=$1 hosts=${2:-2}
  need_tools
  [ -e "$dir" ] && die "$dir exists already"
  mkdir -p "$dir/fs/lib" "$dir/fs/run" "$dir/fs/log" "$dir/fs/brick"
  printf '%04x' $((RANDOM % 65536)) > "$dir/id"
  echo "$hosts" > "$dir/hosts"

  local fsns; fsns=$(ns_of "$dir" fs)
  ip netns add "$fsns"
  ip -n "$fsns" link set lo up
  ip -n "$fsns" link add br0 type bridge
  ip -n "$fsns" addr add "$NET.1/24" dev br0
  ip -n "$fsns" link set br0 up
  # glusterd keeps its state, sockets and logs in fixed places: each bed
  # gives it folders of its own there, inside the file server's mount space.
  # /run whole, for the command socket glusterd.socket lies there.
  start_holder "$dir" fs "mkdir -p /var/lib/glusterd /var/log/glusterfs;
    mount --bind '$dir/fs/lib' /var/lib/glusterd;
    mount --bind '$dir/fs/run' /run; mkdir -p /run/gluster;
    mount --bind '$dir/fs/log' /var/log/glusterfs;"
  in_host "$dir" fs glusterd -p "$dir/fs/glusterd.pid"
  local i
  for i in $(seq 100); do gluster_cli "$dir" volume list >/dev/null 2>&1 && break; sleep 0.1; done
  gluster_cli "$dir" volume create "$VOLUME" "$NET.1:$dir/fs/brick" force >/dev/null \
    || die "volume create failed (see $dir/fs/log)"
  # Every read under a lock must see the last write of any host: the
  # client-side caches and write-behind are off.
  local opt
  for opt in "${PERF_OFF[@]}"; do gluster_cli "$dir" volume set "$VOLUME" "$opt" off >/dev/null 2>&1 || true; done
  for opt in "${TIMEOUTS[@]}"; do
    # shellcheck disable=SC2086
    gluster_cli "$dir" volume set "$VOLUME" $opt >/dev/null 2>&1 || true
  done
  gluster_cli "$dir" volume start "$VOLUME" >/dev/null || die "volume start failed"

  local n
  for n in $(seq "$hosts"); do
    link_host "$dir" "h$n"
    mkdir -p "$dir/h$n/mnt"
    start_holder "$dir" "h$n" ""
    in_host "$dir" "h$n" mount -t glusterfs \
      -o "direct-io-mode=enable,log-file=$dir/h$n/mount.log" \
      "$NET.1:/$VOLUME" "$dir/h$n/mnt" || die "h$n: mount failed (see $dir/h$n/mount.log)"
  done
}

cut() {
  local dir=$1 host=$2
  in_host "$dir" "$host" nft -f - <<EOF
table inet testbed_cut {
  chain in  { type filter hook input  priority 0; policy drop; iif lo accept; }
  chain out { type filter hook output priority 0; policy drop; oif lo accept; }
}
EOF
}

heal() { in_host "$1" "$2" nft delete table inet testbed_cut; }

kill_host() {
  local dir=$1 host=$2 holder; holder=$(pid_of "$dir" "$host")
  local p
  for p in $(ip netns pids "$(ns_of "$dir" "$host")"); do
    [ "$p" = "$holder" ] && continue
    # the FUSE client of the mount stays: the host's machine is gone, not
    # its file server link
    grep -q glusterfs "/proc/$p/comm" 2>/dev/null && continue
    kill -9 "$p" 2>/dev/null || true
  done
}

down() {
  local dir=$1
  [ -f "$dir/id" ] || return 0
  local hosts; hosts=$(cat "$dir/hosts")
  local n
  for n in $(seq "$hosts"); do
    [ -s "$dir/h$n/pid" ] || continue
    in_host "$dir" "h$n" nft delete table inet testbed_cut 2>/dev/null || true
    in_host "$dir" "h$n" umount -l "$dir/h$n/mnt" 2>/dev/null || true
  done
  if [ -s "$dir/fs/pid" ]; then
    gluster_cli "$dir" volume stop "$VOLUME" >/dev/null 2>&1 || true
  fi
  local host ns
  for host in fs $(for n in $(seq "$hosts"); do echo "h$n"; done); do
    ns=$(ns_of "$dir" "$host")
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf "$dir"
}

cmd=${1:-}; shift || true
case "$cmd" in
  up)    up "$@" ;;
  run)   dir=$1 host=$2; shift 2; exec nsenter -t "$(pid_of "$dir" "$host")" -m -n -- "$@" ;;
  mount) mnt_of "$1" "$2" ;;
  addr)  addr_of "$1" "$2" ;;
  cut)   cut "$@" ;;
  heal)  heal "$@" ;;
  kill)  kill_host "$@" ;;
  down)  down "$@" ;;
  *)     sed -n '2,20p' "$0" >&2; exit 2 ;;
esac
