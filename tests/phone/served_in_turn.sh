#!/usr/bin/env bash
# Phones take turns on one served backend: the server starts on a free loopback port in a fresh
# folder, then each DEVICE=SCRIPT pair runs headless, one after the other (a device named twice
# is the same phone started again); then the server must stop cleanly on SIGTERM.
# usage: served_in_turn.sh BACKEND_TOOL PHONE SCRIPT_DIR WORK_DIR DEVICE=SCRIPT...
set -euo pipefail
backend=$1 phone=$2 scripts=$3 work=$4
shift 4
. "$(dirname "$0")/served_backend.sh"
start_served_backend "$backend" "$work"
cd "$work"
for turn in "$@"; do
  "$phone" --headless --device "$work/${turn%%=*}" --backend "$url" --script "$scripts/${turn#*=}"
done
stop_served_backend
