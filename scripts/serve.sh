#!/usr/bin/env bash
# Serves examples/web with lighttpd on 127.0.0.1 (`make serve`): its .js pages run through
# velmora-host of the given build folder as CGI programs. Prints the address and keeps serving
# until Ctrl-C. The port is $PORT (8080 unless set); the server's files go to out/serve/. When
# another server holds the port, it says so, naming the port and the program that holds it, and
# fails. One clone runs one at a time: a second run leaves the first one's files alone.
set -euo pipefail
build=${1:-build/x64}

# A setting as the messages show it: quoted as the shell reads it, so that a blank or a line break
# in it is seen and cannot split the message.
shown() { printf '%s=%q' "$1" "$2"; }

# The port and the caps go into the server's configuration and the pages' wrapper, so each is
# checked before anything is written or started: a value that lighttpd or the library would read
# otherwise (a port with more text after it, a cap that is no number, which the library ignores)
# fails here, saying what is wrong, and nothing listens. An empty PORT is no port; an empty cap
# takes the default, as an unset one does.
port=${PORT-8080}
if [[ $port =~ ^0*([0-9]{1,5})$ ]] && ((10#${BASH_REMATCH[1]} >= 1 && 10#${BASH_REMATCH[1]} <= 65535)); then
  port=$((10#${BASH_REMATCH[1]}))
else
  echo "serve: $(shown PORT "$port") is no port: PORT is a number from 1 to 65535 (PORT=8081 make serve)" >&2
  exit 1
fi

# The caps of a server that takes files and addresses from anyone: images of up to 50
# megapixels (150 MB at 24 bits) and 20,000 pixels a side, and no decoded buffer or fetched body
# above 256 MiB. A value set in the environment of `make serve` is used instead.
cap() {
  local value=${!1:-$2}
  if [[ ! $value =~ ^[0-9]*[1-9][0-9]*$ ]]; then
    echo "serve: $(shown "$1" "$value") is no cap: a cap is a positive decimal number ($1=$2 make serve)" >&2
    exit 1
  fi
  printf -v "$3" '%s' "$value"
}
cap VELMORA_MAX_PIXELS 50000000 max_pixels
cap VELMORA_MAX_SIDE 20000 max_side
cap VELMORA_MAX_DECODED_BYTES 268435456 max_decoded

cd "$(dirname "$0")/.."
root=$PWD
state=$root/out/serve
mkdir -p "$state"

if [ ! -x "$build/host/velmora-host" ]; then
  echo "serve: $build/host/velmora-host is not built (make serve builds it)" >&2
  exit 1
fi

# The server of this clone holds a lock on out/serve for as long as it runs (lighttpd inherits
# it, on descriptor 9), and says in out/serve/running which lighttpd it is and on which port. A
# second run takes nothing from it: not its registry, CGI wrapper, configuration or ready token,
# whose caps and answers the running server goes on using. The pages lighttpd runs do not hold
# the lock (their wrapper closes it): a page that outlives its server keeps no run from starting.
#
# The lock is a regular file that make serve creates itself, and a link in its place is never
# followed, so that nothing is created or locked where the link leads: the file is created only
# where nothing is (noclobber creates with O_EXCL, which fails on any link, even one that leads
# nowhere), opened to read without being created, and used only if what was opened is that very
# regular file and the name is still no link.
lock=$state/lock
lock_refused() {
  echo "serve: $lock $1; make serve keeps its lock in a regular file of that name, which it creates" \
    "itself: remove what is there and run make serve again" >&2
  exit 1
}
if [ ! -e "$lock" ] && [ ! -L "$lock" ]; then
  (set -C && : >"$lock") 2>/dev/null || true
fi
if [ -L "$lock" ]; then
  lock_refused "is a symbolic link, which make serve does not follow"
elif [ -d "$lock" ]; then
  lock_refused "is a directory"
elif [ ! -f "$lock" ]; then
  lock_refused "is not a regular file"
fi
{ exec 9<"$lock"; } 2>/dev/null || lock_refused "cannot be opened to read"
if [ -L "$lock" ] || [ ! -f /dev/fd/9 ] || [ ! "$lock" -ef /dev/fd/9 ]; then
  lock_refused "was replaced while make serve opened it"
fi
if ! flock -n 9; then
  running_pid= running_port=
  read -r running_pid running_port 2>/dev/null <"$state/running" || true
  if [ -z "$running_pid" ]; then
    echo "serve: this clone's make serve is starting; its files in out/serve are left alone" >&2
  elif [ "$running_port" = "$port" ]; then
    echo "serve: port $port is held by this clone's make serve (lighttpd, pid $running_pid), which goes on" \
      "serving http://127.0.0.1:$port/; its files in out/serve are left alone" >&2
  else
    echo "serve: this clone's make serve (lighttpd, pid $running_pid) serves port $running_port from out/serve;" \
      "stop it before serving port $port, as one clone serves from out/serve at a time" >&2
  fi
  exit 1
fi
rm -f "$state/running"
export VELMORA_REGISTRY="$root/out/registry"
host=$(cd "$build/host" && pwd)/velmora-host
"$build/host/velmora-regsvr" "$build/server/libVelmora64.so" >/dev/null

# A web server hands CGI programs a clean environment: the wrapper brings the registry and the
# caps along. lighttpd in the foreground leaves a CGI program's standard error on its own
# terminal: the wrapper sends the errors of the scripts (velmora-host writes them there) to the
# error log instead. lighttpd hands its pages the lock's descriptor, which the wrapper closes.
#
# The clone may lie anywhere, so each path is quoted as it goes in: for the shell, in single quotes
# (a quote within as '\''), and for lighttpd, in double quotes, where it reads \" as a quote and
# every other backslash as itself. No lighttpd string can end in a backslash (its \" would take the
# closing quote), and none of ours does: each path ends in a name of our own.
shell_word() {
  local quote="'\\''"
  printf "'%s'" "${1//\'/"$quote"}"
}
conf_string() {
  local quote='\"'
  printf '"%s"' "${1//\"/"$quote"}"
}
cat >"$state/velmora-cgi.sh" <<EOF
#!/bin/sh
export VELMORA_REGISTRY=$(shell_word "$VELMORA_REGISTRY")
export VELMORA_MAX_PIXELS=$max_pixels VELMORA_MAX_SIDE=$max_side VELMORA_MAX_DECODED_BYTES=$max_decoded
exec $(shell_word "$host") "\$@" 2>>$(shell_word "$state/error.log") 9<&-
EOF
chmod 755 "$state/velmora-cgi.sh"

# The readiness check asks for a file that only this run's server serves, so that another server
# holding the port is never taken for ours.
token=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '%s' "$token" >"$state/ready"

# The photos of images/ carry their metadata (GPS position, camera serial number), which the pages
# drop from what they make: their addresses are denied, and only the pages read them. A page that
# turns Response.Buffer off reaches the browser write by write (server.stream-response-body).
cat >"$state/lighttpd.conf" <<EOF
server.document-root = $(conf_string "$root/examples/web")
server.bind = "127.0.0.1"
server.port = $port
server.modules = ("mod_access", "mod_alias", "mod_cgi")
server.errorlog = $(conf_string "$state/error.log")
server.stream-response-body = 2
index-file.names = ("index.html")
cgi.assign = (".js" => $(conf_string "$state/velmora-cgi.sh"))
alias.url = ("/.velmora-serve-ready" => $(conf_string "$state/ready"))
\$HTTP["url"] =~ "^/images/" {
  url.access-deny = ("")
}
mimetype.assign = (".html" => "text/html; charset=utf-8", ".jpg" => "image/jpeg", ".png" => "image/png",
                   ".gif" => "image/gif", ".bmp" => "image/bmp", ".tif" => "image/tiff")
EOF

# Who listens on a port of 127.0.0.1, as "lighttpd, pid 1234"; nothing where the system does not
# say (ss missing, or a process of another account).
holder() {
  command -v ss >/dev/null 2>&1 || return 0
  ss -Hltnp "sport = :$1" 2>/dev/null |
    sed -n 's/.*users:(("\([^"]*\)",pid=\([0-9]*\),.*/\1, pid \2/p' | head -n 1
}

# One request to the port, bounded: a listener that accepts and never answers costs a try
# $try_seconds seconds, not the check. Prints the answer; fails as curl does (28: no answer in
# time, 7: nothing listens).
try_seconds=2
ask() {
  curl -s --noproxy '*' --connect-timeout "$try_seconds" --max-time "$try_seconds" "http://127.0.0.1:$port$1"
}

lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
"$lighttpd" -D -f "$state/lighttpd.conf" &
pid=$!
printf '%s %s\n' "$pid" "$port" >"$state/running"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$state/running"' EXIT
trap 'echo; exit 0' INT TERM
for _ in $(seq 50); do
  answer=$(ask /.velmora-serve-ready 2>/dev/null || true)
  if [ "$answer" = "$token" ]; then
    echo "Velmora examples at http://127.0.0.1:$port/ (the gallery: http://127.0.0.1:$port/gallery.js); Ctrl-C stops the server."
    echo "Caps: VELMORA_MAX_PIXELS=$max_pixels VELMORA_MAX_SIDE=$max_side VELMORA_MAX_DECODED_BYTES=$max_decoded."
    echo "Errors of the scripts go to $state/error.log."
    wait "$pid"
    exit
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
who=$(holder "$port")
who=${who:+ ($who)}
status=0
ask / >/dev/null 2>&1 || status=$?
if ! kill -0 "$pid" 2>/dev/null && [ "$status" = 0 ]; then
  echo "serve: port $port is held by another web server$who, so lighttpd cannot listen on it" \
    "(PORT=... make serve picks another)" >&2
elif ! kill -0 "$pid" 2>/dev/null && [ "$status" = 28 ]; then
  echo "serve: port $port is held by a program$who that accepts connections and did not answer in" \
    "$try_seconds seconds, so lighttpd cannot listen on it (PORT=... make serve picks another)" >&2
elif kill -0 "$pid" 2>/dev/null; then
  echo "serve: lighttpd did not answer on port $port (see $state/error.log)" >&2
else
  echo "serve: lighttpd did not start on port $port (PORT=... make serve picks another)" >&2
fi
exit 1
