#!/bin/sh
# Stops the peers that start-dlna.sh started under DIR and removes its namespaces.
S="$1"
for pidfile in "$S"/peer*/peer.pid; do
  [ -f "$pidfile" ] || continue
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
done
sleep 0.2
for pidfile in "$S"/peer*/peer.pid; do
  [ -f "$pidfile" ] || continue
  pid=$(cat "$pidfile")
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
done
if [ -f "$S/netns" ]; then
  for ns in $(cat "$S/netns"); do ip netns delete "$ns" 2>/dev/null; done
fi
exit 0
