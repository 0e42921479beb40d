#!/bin/sh
# Stops the smbd started by start-smbd.sh for DIR, with the RPC helper it started.
S="$1"
for name in smbd samba-dcerpcd; do
  if [ -s "$S/pid/$name.pid" ]; then
    kill -TERM "$(cat "$S/pid/$name.pid")" 2>/dev/null
  fi
done
# Wait until they are gone (a zombie counts as gone).
i=0
while [ $i -lt 40 ]; do
  alive=0
  for name in smbd samba-dcerpcd; do
    [ -s "$S/pid/$name.pid" ] || continue
    pid=$(cat "$S/pid/$name.pid" 2>/dev/null) || continue
    state=$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ] && alive=1
  done
  [ $alive = 0 ] && exit 0
  i=$((i + 1))
  sleep 0.05
done
exit 0
