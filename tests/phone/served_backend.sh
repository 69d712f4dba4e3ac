# Sourced by the served end-to-end scripts: starts `backend serve` on a free loopback port in a
# fresh work folder. Afterwards the server's output is readable on descriptor 3, `server_pid`
# is its process id (killed on exit unless the caller replaces the trap) and `url` its address.
# usage: start_served_backend BACKEND_TOOL WORK_DIR
start_served_backend() {
  local backend=$1 work=$2 first
  rm -rf "$work"
  mkdir -p "$work"
  exec 3< <(exec "$backend" --data_folder="$work/server" serve --listen 127.0.0.1:0 2>&1)
  server_pid=$!
  trap 'kill -9 $server_pid 2>/dev/null || true' EXIT
  read -r first <&3
  echo "$first"
  url=$(printf '%s\n' "$first" | sed -n 's/^backend: listening on \(http:[^ ]*\).*/\1/p')
  [ -n "$url" ] || { echo "no URL in the server's first line"; exit 1; }
}

# Stops the server with SIGTERM: it must end cleanly.
stop_served_backend() {
  local last="" line
  kill -TERM "$server_pid"
  while read -r line <&3; do echo "$line"; last=$line; done
  [ "$last" = "backend: stopped" ] || { echo "the server did not stop cleanly"; exit 1; }
  trap - EXIT
}
