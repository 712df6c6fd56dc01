#!/bin/sh
# Runs a command on the private session bus that dbus-run-session started, after preparing the
# Secret Service the command expects:
#   ready   gnome-keyring's secrets component, its login keyring unlocked with a password on stdin
#   locked  the same, then the default collection locked
#   none    no Secret Service at all
# HOME and the XDG folders must already point into the caller's temporary folder.
set -u
mode=$1
shift
keyring=
if [ "$mode" != none ]; then
  printf '%s' "keychain-test-password" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  owned=
  for _ in $(seq 200); do
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true; then
      owned=1
      break
    fi
    sleep 0.02
  done
  [ -n "$owned" ] || { echo "keyring-session: gnome-keyring did not take org.freedesktop.secrets" >&2; kill $keyring; exit 90; }
  if [ "$mode" = locked ]; then
    # One item stored while the keyring was open.
    printf 'AAEC' | secret-tool store --label=before xdg:schema org.example.zub.keychain \
      application org.example.keychain-test key stored || { kill $keyring; exit 91; }
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
      --method org.freedesktop.Secret.Service.Lock "['/org/freedesktop/secrets/aliases/default']" >/dev/null \
      || { kill $keyring; exit 91; }
  fi
fi
"$@"
status=$?
[ -z "$keyring" ] || kill $keyring 2>/dev/null
exit $status
