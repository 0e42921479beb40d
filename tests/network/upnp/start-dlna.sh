#!/bin/sh
# Starts media servers (minidlna) and renderers (gmediarender) in a network namespace of their
# own, joined by a veth pair to a second namespace for the control point; SSDP multicast stays
# on the pair. State goes under DIR.
#   start-dlna.sh DIR TAG PEER...   with PEER = "server|NAME|PORT|UUID|MEDIA_FOLDER"
#                                   or "renderer|NAME|PORT|UUID|" (silent sinks that keep time)
# Prints the control point's namespace and interface ("NETNS IFACE") and exits 0 once every
# server has scanned its folder and every renderer is ready; prints the reason and exits 2 when
# the peers cannot run on this machine at all, 1 when they did not start.
set -eu
S="$1"
TAG="$2"
shift 2
command -v minidlnad >/dev/null || { echo "minidlnad is not installed"; exit 2; }
case "$*" in *renderer\|*) command -v gmediarender >/dev/null || { echo "gmediarender is not installed"; exit 2; } ;; esac
command -v ip >/dev/null || { echo "ip is not installed"; exit 2; }
[ "$(id -u)" = 0 ] || { echo "network namespaces need root"; exit 2; }

NS_SRV="zvu_s_$TAG"
NS_CP="zvu_c_$TAG"
IF_SRV="zs$TAG"
IF_CP="zc$TAG"
mkdir -p "$S"
for server in "$@"; do echo "$server"; done > "$S/servers"
echo "$NS_SRV $NS_CP" > "$S/netns"

fail() { echo "$1: $(cat "$S/ip.err" 2>/dev/null)"; exit 1; }
ip netns add "$NS_SRV" 2>"$S/ip.err" || fail "ip netns add failed"
ip netns add "$NS_CP" 2>"$S/ip.err" || fail "ip netns add failed"
ip link add "$IF_SRV" netns "$NS_SRV" type veth peer name "$IF_CP" netns "$NS_CP" 2>"$S/ip.err" \
  || fail "veth pair failed"
# A tentative IPv6 address makes the control point's bind fail; no duplicate detection here.
ip netns exec "$NS_SRV" sysctl -qw "net.ipv6.conf.$IF_SRV.accept_dad=0" 2>/dev/null || true
ip netns exec "$NS_CP" sysctl -qw "net.ipv6.conf.$IF_CP.accept_dad=0" 2>/dev/null || true
{
  ip -n "$NS_SRV" addr add 10.98.1.1/24 dev "$IF_SRV" &&
  ip -n "$NS_CP" addr add 10.98.1.2/24 dev "$IF_CP" &&
  ip -n "$NS_SRV" link set lo up && ip -n "$NS_SRV" link set "$IF_SRV" up &&
  ip -n "$NS_CP" link set lo up && ip -n "$NS_CP" link set "$IF_CP" up &&
  ip -n "$NS_SRV" route add 239.0.0.0/8 dev "$IF_SRV" &&
  ip -n "$NS_CP" route add 239.0.0.0/8 dev "$IF_CP"
} 2>"$S/ip.err" || fail "network set-up failed"

servers=0
renderers=0
i=0
while IFS='|' read -r KIND NAME PORT UUID MEDIA; do
  i=$((i + 1))
  D="$S/peer$i"
  mkdir -p "$D/db" "$D/log"
  if [ "$KIND" = renderer ]; then
    renderers=$((renderers + 1))
    ip netns exec "$NS_SRV" setsid gmediarender -I "$IF_SRV" -p "$PORT" -u "$UUID" -f "$NAME" \
      -P "$D/peer.pid" --gstout-audiopipe "fakesink sync=true" --gstout-videosink=fakesink --logfile "$D/log/renderer.log" \
      </dev/null >"$D/log/stdout" 2>&1 &
    continue
  fi
  servers=$((servers + 1))
  cat > "$D/minidlna.conf" <<CONF
media_dir=$MEDIA
db_dir=$D/db
log_dir=$D/log
network_interface=$IF_SRV
port=$PORT
friendly_name=$NAME
uuid=$UUID
inotify=no
notify_interval=30
enable_tivo=no
CONF
  ip netns exec "$NS_SRV" setsid minidlnad -f "$D/minidlna.conf" -P "$D/peer.pid" -S -R \
    </dev/null >"$D/log/stdout" 2>&1 &
done < "$S/servers"

# Servers have scanned their folders, renderers have registered their device; a loaded machine
# gets a minute.
n=0
while [ $n -lt 600 ]; do
  scanned=$(cat "$S"/peer*/log/minidlna.log 2>/dev/null | grep -c "Scanning .* finished" || true)
  registered=$(cat "$S"/peer*/log/renderer.log 2>/dev/null | grep -c "Ready for rendering" || true)
  if [ "$scanned" -ge "$servers" ] && [ "$registered" -ge "$renderers" ]; then
    echo "$NS_CP $IF_CP"
    exit 0
  fi
  sleep 0.1
  n=$((n + 1))
done
echo "the peers did not get ready: $(tail -n 3 "$S"/peer*/log/* 2>/dev/null)"
exit 1
