#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: its own temporary folder, reached only through a
# socket in that folder (no TCP port), fsync off.
#   pgcluster.sh start STATEFILE [TALVORO_SERVER]
#                                  writes "host=<socket folder>" "port=..." "user=postgres" to STATEFILE;
#                                  with the set-up tool, also the database talvoro_template that
#                                  the tests' databases are made from (the shipped first rows)
#   pgcluster.sh stop STATEFILE    stops it and removes the folder
#   pgcluster.sh pause STATEFILE   stops the server and keeps its data, as a shop's restart does
#   pgcluster.sh resume STATEFILE  starts it again on the same folder
# initdb refuses to run as root, so as root the cluster belongs to the postgres user.
set -euo pipefail

state=${2:?usage: pgcluster.sh start|stop STATEFILE}
port=5439

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bindir/initdb" ] || { echo "pgcluster: no PostgreSQL server installed (scripts/install-deps.sh installs it)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(sed -n 's/^folder=//p' "$state")
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
}

serve() {
  as_owner "$bindir/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 start \
    -o "-k $1 -p $port -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    >/dev/null || { cat "$1/server.log" >&2; exit 1; }
}

folder_of() {
  sed -n 's/^folder=//p' "$state"
}

case "$1" in
  start)
    stop
    dir=$(mktemp -d /tmp/talvoro-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    owner=$( [ "$(id -u)" -eq 0 ] && echo postgres || id -un )
    as_owner "$bindir/initdb" -D "$dir/data" -A trust -U "$owner" -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    serve "$dir"
    printf 'folder=%s\nhost=%s\nport=%s\nuser=%s\n' "$dir" "$dir" "$port" "$owner" >"$state"
    if [ -n "${3:-}" ]; then
      "$bindir/psql" -h "$dir" -p "$port" -U "$owner" -qX -c "create database talvoro_template" postgres
      "$3" --server "host=$dir port=$port dbname=talvoro_template user=$owner" create >/dev/null
    fi
    ;;
  stop)
    stop
    ;;
  pause)
    # A fast shutdown, as "pg_ctlcluster ... stop" does: the sessions are ended by the server.
    as_owner "$bindir/pg_ctl" -D "$(folder_of)/data" -m fast -w stop >/dev/null
    ;;
  resume)
    serve "$(folder_of)"
    ;;
  *)
    echo "usage: pgcluster.sh start|stop|pause|resume STATEFILE" >&2
    exit 2
    ;;
esac
