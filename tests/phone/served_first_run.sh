#!/usr/bin/env bash
# A fresh phone on a served backend runs the first-run script: quick start, banner, and the
# welcome conversation with the operator's account, whose id the phone learns from the server.
# usage: served_first_run.sh BACKEND_TOOL PHONE SCRIPT_DIR WORK_DIR
set -euo pipefail
backend=$1 phone=$2 scripts=$3 work=$4
. "$(dirname "$0")/served_backend.sh"
start_served_backend "$backend" "$work"
cd "$work"
"$phone" --headless --device "$work/phone-1" --backend "$url" --script "$scripts/first_run.phone"
stop_served_backend
