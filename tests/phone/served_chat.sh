#!/usr/bin/env bash
# Two headless phones chat on one served backend: the server starts on a free loopback port
# in a fresh folder; the first phone posts and waits in its chat list; the second likes the
# post, opens a chat from it and sends a picture, a voice clip and a text; the first sees the
# conversation with three unread, reads it and answers; the second sees the answer with one
# unread. Both scripts check their lists; then the server must stop cleanly on SIGTERM.
# usage: served_chat.sh BACKEND_TOOL PHONE SCRIPT_DIR WORK_DIR [FIRST SECOND SIGNAL [PROXY]]
# (other scripts for the two phones; the second starts once the first wrote the shot SIGNAL;
# with PROXY, the line proxy program, the first phone reaches the server through it, and from
# the signal on its line is lit for 0.3 s, then dark for 0.3 s and reset, twelve times over:
# headless phones take a step in a few milliseconds of real time, so this is while the second
# one chats)
set -euo pipefail
backend=$1 phone=$2 scripts=$3 work=$4
first_script=${5:-chat_first.phone} second_script=${6:-chat_second.phone} signal=${7:-chat_first_posted.png}
proxy=${8:-}
. "$(dirname "$0")/served_backend.sh"
start_served_backend "$backend" "$work"
first_url=$url proxy_pid=""
if [ -n "$proxy" ]; then
  exec 5< <(exec "$proxy" --to "${url#http://}" --light 0.3 --dark 0.3 --cycles 12 --start-on-signal 1 --seconds 170 2>&1)
  proxy_pid=$!
  read -r line <&5
  echo "$line"
  first_url=$(printf '%s\n' "$line" | sed -n 's/^line_proxy: listening on \(http:[^ ]*\).*/\1/p')
  [ -n "$first_url" ] || { echo "no URL in the proxy's first line"; exit 1; }
fi
# Each phone writes its shots into its own folder, so the two never share one.
mkdir -p "$work/shots-1" "$work/shots-2"
# The first phone runs in the background; its first line is its process id, its last its exit
# status, so a failed run never leaves it behind.
exec 4< <(cd "$work/shots-1" && stdbuf -oL "$phone" --headless --device "$work/phone-1" --backend "$first_url" --script "$scripts/$first_script" 2>&1 &
          pid=$!; echo "pid $pid"; wait $pid; echo "exit status $?")
first_pid=""
trap 'kill -9 $server_pid $first_pid $proxy_pid 2>/dev/null || true' EXIT
posted=""
while read -r line <&4; do
  case "$line" in "pid "*) [ -n "$first_pid" ] || first_pid=${line#pid }; continue ;; esac
  echo "phone-1: $line"
  case "$line" in *"$signal"*) posted=yes; break ;; "exit status"*) break ;; esac
done
[ -n "$posted" ] || { echo "the first phone did not post"; exit 1; }
[ -z "$proxy_pid" ] || kill -USR1 "$proxy_pid"
second=0
(cd "$work/shots-2" && exec "$phone" --headless --device "$work/phone-2" --backend "$url" --script "$scripts/$second_script" 2>&1) |
  sed 's/^/phone-2: /' || second=$?
status=""
while read -r line <&4; do
  echo "phone-1: $line"
  case "$line" in "exit status"*) status=${line#exit status } ;; esac
done
[ "$second" = 0 ] || { echo "the second phone's script failed"; exit 1; }
[ "$status" = 0 ] || { echo "the first phone's script failed ($status)"; exit 1; }
if [ -n "$proxy_pid" ]; then
  kill -TERM "$proxy_pid"
  while read -r line <&5; do echo "$line"; done
fi
stop_served_backend
