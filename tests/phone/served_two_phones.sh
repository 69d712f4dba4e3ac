#!/usr/bin/env bash
# Two headless phones on one served backend: the server starts on a free loopback port in a
# fresh folder, the first phone posts, the second sees the post in its feed and likes it, and
# the like reaches the first phone as a push; then the server is stopped with SIGTERM and must
# end cleanly.
# usage: served_two_phones.sh BACKEND_TOOL PHONE SCRIPT_DIR WORK_DIR
set -euo pipefail
backend=$1 phone=$2 scripts=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
exec 3< <(exec "$backend" --data_folder="$work/server" serve --listen 127.0.0.1:0 2>&1)
server_pid=$!
trap 'kill -9 $server_pid 2>/dev/null || true' EXIT
read -r first <&3
echo "$first"
url=$(printf '%s\n' "$first" | sed -n 's/^backend: listening on \(http:[^ ]*\).*/\1/p')
[ -n "$url" ] || { echo "no URL in the server's first line"; exit 1; }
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
kill -TERM "$server_pid"
last=""
while read -r line <&3; do echo "$line"; last=$line; done
[ "$last" = "backend: stopped" ] || { echo "the server did not stop cleanly"; exit 1; }
trap - EXIT
