#!/usr/bin/env bash
# Two headless phones on one served backend: the server starts on a free loopback port in a
# fresh folder, the first phone posts, the second sees the post in its feed and likes it, and
# the like reaches the first phone as a push; then the server is stopped with SIGTERM and must
# end cleanly.
# usage: served_two_phones.sh BACKEND_TOOL PHONE SCRIPT_DIR WORK_DIR
set -euo pipefail
backend=$1 phone=$2 scripts=$3 work=$4
. "$(dirname "$0")/served_backend.sh"
start_served_backend "$backend" "$work"
cd "$work"
# The first phone posts and then waits for the push; the second starts once the post is out.
# (Line-buffered, so its lines come as they are written.)
exec 4< <(exec stdbuf -oL "$phone" --headless --device "$work/phone-1" --backend "$url" --script "$scripts/served_poster.phone" 2>&1)
poster_pid=$!
trap 'kill -9 $server_pid $poster_pid 2>/dev/null || true' EXIT
posted=""
while read -r line <&4; do
  echo "phone-1: $line"
  case "$line" in *served_poster_posted.png*) posted=yes; break ;; esac
done
[ -n "$posted" ] || { echo "the first phone did not post"; exit 1; }
"$phone" --headless --device "$work/phone-2" --backend "$url" --script "$scripts/served_reader.phone"
pushed=""
while read -r line <&4; do
  echo "phone-1: $line"
  case "$line" in *served_poster_push.png*) pushed=yes ;; esac
done
[ -n "$pushed" ] || { echo "the like did not reach the first phone"; exit 1; }
echo "the first phone got the push"
stop_served_backend
