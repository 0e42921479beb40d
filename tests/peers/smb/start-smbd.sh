#!/bin/sh
# Starts smbd on 127.0.0.1:PORT with its whole state under DIR: a "public" guest share and a
# "private" share for the user smbtest (password Secret123, added through nss_wrapper so the
# system's user list stays untouched), and the shares of the file EXTRA_CONF if given (@DIR@ in
# it stands for DIR). Files to serve go into DIR/public and DIR/private.
#   start-smbd.sh DIR PORT [EXTRA_CONF]
# Exits 0 once smbd accepts connections; prints the reason and exits 2 when smbd cannot run on
# this machine at all, 1 when it did not start.
set -eu
S="$1"
PORT="$2"
EXTRA="${3:-}"
NSS=/usr/lib/x86_64-linux-gnu/libnss_wrapper.so
command -v smbd >/dev/null || { echo "smbd is not installed"; exit 2; }
command -v smbpasswd >/dev/null || { echo "smbpasswd is not installed"; exit 2; }
[ -f "$NSS" ] || { echo "libnss_wrapper is not installed"; exit 2; }
[ "$(id -u)" = 0 ] || { echo "smbd needs root for its mount namespace"; exit 2; }

mkdir -p "$S/public" "$S/private" "$S/pid" "$S/log" "$S/varlog" "$S/state" "$S/cache" "$S/lock" "$S/ncalrpc" \
  "$S/privdir"
# smbtest must reach its share through the folders above it.
chmod 755 "$S"
chown -R 4242:4242 "$S/private"
chmod 700 "$S/private"
cp /etc/passwd "$S/passwd"
cp /etc/group "$S/group"
echo "smbtest:x:4242:4242::$S:/usr/sbin/nologin" >> "$S/passwd"
echo "smbtest:x:4242:" >> "$S/group"

cat > "$S/smb.conf" <<CONF
[global]
 server role = standalone server
 workgroup = PEERTEST
 interfaces = lo 127.0.0.1/8
 bind interfaces only = yes
 smb ports = $PORT
 disable netbios = yes
 private dir = $S/privdir
 state directory = $S/state
 cache directory = $S/cache
 lock directory = $S/lock
 pid directory = $S/pid
 ncalrpc dir = $S/ncalrpc
 passdb backend = tdbsam:$S/privdir/passdb.tdb
 map to guest = Bad User
 load printers = no
 disable spoolss = yes
 log file = $S/log/smbd.log
[public]
 path = $S/public
 guest ok = yes
 read only = no
 force user = nobody
[private]
 path = $S/private
 valid users = smbtest
 read only = yes
CONF
[ -z "$EXTRA" ] || sed "s|@DIR@|$S|g" "$EXTRA" >> "$S/smb.conf"

export LD_PRELOAD="$NSS" NSS_WRAPPER_PASSWD="$S/passwd" NSS_WRAPPER_GROUP="$S/group"
printf 'Secret123\nSecret123\n' | smbpasswd -c "$S/smb.conf" -a -s smbtest >"$S/log/smbpasswd.out" 2>&1 \
  || { echo "smbpasswd failed: $(cat "$S/log/smbpasswd.out")"; exit 1; }

# A mount namespace hides /var/log/samba, where smbd's helpers write even with -l.
setsid unshare --mount --propagation private sh -c \
  "mount --bind '$S/varlog' /var/log/samba && exec smbd --foreground --no-process-group -s '$S/smb.conf' -l '$S/log/'" \
  >"$S/log/start.out" 2>&1 &
starter=$!

# Ready once it has written its pid and accepts on the port; given up when it ended, or after a
# minute (a loaded machine).
i=0
while [ $i -lt 1200 ]; do
  if [ -s "$S/pid/smbd.pid" ] && bash -c "exec 3<>/dev/tcp/127.0.0.1/$PORT" 2>/dev/null; then
    exit 0
  fi
  state=$(ps -o stat= -p "$starter" 2>/dev/null | cut -c1)
  { [ -z "$state" ] || [ "$state" = Z ]; } && break
  i=$((i + 1))
  sleep 0.05
done
echo "smbd did not start: $(tail -5 "$S/log/start.out" "$S/log/smbd.log" 2>/dev/null)"
exit 1
