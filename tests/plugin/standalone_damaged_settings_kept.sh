#!/usr/bin/env bash
# Starts the standalone program twice, each time with a damaged settings file, and checks that
# both damaged files are kept for the user: the first as "Zarv.settings.damaged", the second as
# "Zarv(2).settings.damaged", each unchanged. Usage: standalone_damaged_settings_kept.sh PROGRAM SETTINGS
set -u
program=$1
damaged=$2
here=$(dirname "$0")

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
config=$home/.config

for round in 1 2; do
    bash "$here/standalone_smoke.sh" "$program" 1 "$damaged" "$home" || exit 1
done

status=0
for kept in "Zarv.settings.damaged" "Zarv(2).settings.damaged"; do
    if ! cmp -s "$damaged" "$config/$kept"; then
        echo "the damaged settings file was not kept as $kept"
        status=1
    fi
done
ls "$config"
exit $status
