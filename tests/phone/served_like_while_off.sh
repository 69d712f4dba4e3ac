#!/usr/bin/env bash
# A like that arrives while the author's app is not running: on one served backend the first
# phone posts and ends, the second likes the post, and at its next start the first phone's
# chat list counts the like. Then the server must stop cleanly.
# usage: served_like_while_off.sh BACKEND_TOOL PHONE SCRIPT_DIR WORK_DIR
set -euo pipefail
backend=$1 phone=$2 scripts=$3 work=$4
. "$(dirname "$0")/served_backend.sh"
start_served_backend "$backend" "$work"
cd "$work"
"$phone" --headless --device "$work/phone-1" --backend "$url" --script "$scripts/off_poster.phone"
"$phone" --headless --device "$work/phone-2" --backend "$url" --script "$scripts/served_reader.phone"
"$phone" --headless --device "$work/phone-1" --backend "$url" --script "$scripts/off_restart.phone"
stop_served_backend
