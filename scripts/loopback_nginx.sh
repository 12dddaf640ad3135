# Sourced by bash scripts: one nginx serving a folder on a free 127.0.0.1 port, in the foreground
# of no terminal (daemon off, one process), with its configuration, logs and temporary folders
# under a folder of the caller's.
#   nginx_start ROOT STATE_DIR [RATE]
#                                sets NGINX_PID and NGINX_PORT; access log: STATE_DIR/access.log;
#                                RATE limits each connection to that many bytes per second
#   nginx_stop                   ends that nginx and waits for it; safe to call more than once
# The functions keep to what `set -e` allows.
#   nginx_answers                true while the server accepts connections
# The access log has one line per request: method, path as sent, status, body bytes sent.

NGINX_PID=""
NGINX_PORT=""

nginx_write_conf() {
  local root=$1 state=$2 port=$3 rate=$4
  cat > "$state/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $state/nginx.pid;
error_log $state/error.log warn;
events { worker_connections 512; }
http {
  log_format transfer '\$request_method \$request_uri \$status \$body_bytes_sent';
  access_log $state/access.log transfer;
  client_body_temp_path $state/client_body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  types { application/json json; application/zip zip; text/html html; }
  default_type application/octet-stream;
  sendfile on;
  server_tokens off;
  server {
    listen 127.0.0.1:$port;
    root $root;
    limit_rate $rate;
  }
}
EOF
}

nginx_answers() {
  [ -n "$NGINX_PORT" ] && (exec 3<>"/dev/tcp/127.0.0.1/$NGINX_PORT") 2>/dev/null
}

# A port that no socket listens on right now; nginx may still lose it, and then we try another.
nginx_free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    [ -z "$(ss -Htan "sport = :$port")" ] && { echo "$port"; return; }
  done
}

nginx_start() {
  local root=$1 state=$2 rate=${3:-0} attempt tick nginx
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [ -x "$nginx" ] || { echo "nginx is not installed (scripts/install-deps installs it)" >&2; return 1; }
  root=$(cd "$root" && pwd)
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  for attempt in 1 2 3 4 5; do
    NGINX_PORT=$(nginx_free_port)
    nginx_write_conf "$root" "$state" "$NGINX_PORT" "$rate"
    "$nginx" -p "$state" -c "$state/nginx.conf" -e "$state/error.log" < /dev/null >> "$state/stderr.log" 2>&1 &
    NGINX_PID=$!
    for tick in $(seq 50); do
      nginx_answers && return 0
      kill -0 "$NGINX_PID" 2>/dev/null || break
      sleep 0.1
    done
    nginx_stop
  done
  echo "nginx did not start; its error log:" >&2
  cat "$state/error.log" "$state/stderr.log" >&2 2>/dev/null
  return 1
}

nginx_stop() {
  [ -n "$NGINX_PID" ] || return 0
  local pid=$NGINX_PID tick
  NGINX_PID=""
  if kill -TERM "$pid" 2>/dev/null; then
    for tick in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}
