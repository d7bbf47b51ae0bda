# Sourced by the benchmarks that run a program at real speed on a virtual X
# server (gui_realtime.sh, saver_run.sh): the process accounting they read
# from /proc and the X servers they start. The caller defines fail().

HZ=$(getconf CLK_TCK)

wakeups() {  # voluntary context switches of every thread of a process
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n + 0}'
}

cpu_ticks() {  # utime + stime of a process, every thread included
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  # fields from the state on: utime and stime are the 12th and 13th
  awk '{print $12 + $13}' <<<"$stat"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

cpu_model() { awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo; }

# start_xvfb FILE SCREEN...: starts Xvfb with the screens given (such as
# 1280x1024x24) on a display it picks, which FILE receives; sets XVFB_PID
# and XVFB_DISPLAY (":N"). False when it did not start.
start_xvfb() {
  local file=$1 screens=() n=0 size
  shift
  for size in "$@"; do screens+=(-screen "$n" "$size"); n=$((n + 1)); done
  Xvfb -displayfd 4 "${screens[@]}" -nolisten tcp 4>"$file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
  [ -s "$file" ] || { kill "$XVFB_PID" 2>/dev/null; return 1; }
  XVFB_DISPLAY=":$(head -1 "$file")"
}

# stop_process PID [kill]: asks a process to end (SIGTERM; SIGKILL with
# "kill"), waits up to ten seconds and then ends it outright.
stop_process() {
  local pid=$1
  if [ "${2:-}" = kill ]; then kill -KILL "$pid" 2>/dev/null; else kill -TERM "$pid" 2>/dev/null; fi
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  { wait "$pid"; } 2>/dev/null || true
}

# System calls are counted by perf (the kernel's raw_syscalls:sys_enter
# trace point, counted in the kernel) when it can count them here; else the
# figure is "-", and the caller says so once (SYSCALL_COUNTER).
if perf stat -x, -e raw_syscalls:sys_enter -o /dev/null true >/dev/null 2>&1; then
  SYSCALL_COUNTER=perf
else
  SYSCALL_COUNTER=""
fi

# measure PID XPID SECONDS: the process's share of one core (all its
# threads), its wake-ups a second, the X server's share and the process's
# system calls a second over SECONDS; sets MEASURED ("cpu% wakeups/s xcpu%
# syscalls/s", the last "-" when they cannot be counted). False when either
# process ended.
measure() {
  local pid=$1 xpid=$2 c0 c1 w0 w1 x0 x1 t0 t1 counted calls=-1
  counted=$(mktemp "${TMPDIR:-/tmp}/velv-syscalls.XXXXXX")
  c0=$(cpu_ticks "$pid") || { rm -f "$counted"; return 1; }
  w0=$(wakeups "$pid")
  x0=$(cpu_ticks "$xpid") || { rm -f "$counted"; return 1; }
  t0=$(date +%s.%N)
  if [ -n "$SYSCALL_COUNTER" ]; then
    # Every thread of the process, counted while the window lasts.
    perf stat -x, -e raw_syscalls:sys_enter -p "$pid" -o "$counted" -- sleep "$3" >/dev/null 2>&1 || sleep "$3"
  else
    sleep "$3"
  fi
  c1=$(cpu_ticks "$pid") || { rm -f "$counted"; return 1; }
  w1=$(wakeups "$pid")
  x1=$(cpu_ticks "$xpid") || { rm -f "$counted"; return 1; }
  t1=$(date +%s.%N)
  calls=$(awk -F, '/raw_syscalls:sys_enter/ && $1 ~ /^[0-9]+$/ {print $1; exit}' "$counted")
  rm -f "$counted"
  [ "$c1" -gt "$c0" ] || return 1
  MEASURED=$(awk -v c="$((c1 - c0))" -v k="$((w1 - w0))" -v x="$((x1 - x0))" -v hz="$HZ" -v t0="$t0" -v t1="$t1" \
    -v s="${calls:--}" \
    'BEGIN {w = t1 - t0; printf "%.2f %.0f %.2f %s", 100 * c / hz / w, k / w, 100 * x / hz / w, (s == "-") ? "-" : sprintf("%.0f", s / w)}')
}

# The median of the figures read, "-" when there are none (system calls
# not counted).
median_or_none() { grep -v '^-$' | { read -r first || { echo -; return; }; { echo "$first"; cat; } | median; }; }

# run_rounds SCENE WIDTH NAME...: one warm-up run of each contestant, then
# ROUNDS rounds of them in turn, a line each, in columns WIDTH wide; each
# contestant's figures go to $work/NAME.runs, a line a run. The caller
# defines run NAME SCENE (prints the figures) and label NAME.
run_rounds() {
  local scene=$1 width=$2 name header line m r
  shift 2
  for name in "$@"; do run "$name" "$scene" >/dev/null; done
  header="  round"
  for name in "$@"; do header+=$(printf "  %-${width}s" "$(label "$name")"); done
  echo "$header"
  for name in "$@"; do : >"$work/$name.runs"; done
  for r in $(seq "$ROUNDS"); do
    line=$(printf "  %-5s" "$r")
    for name in "$@"; do
      m=$(run "$name" "$scene")
      echo "$m" >>"$work/$name.runs"
      line+=$(printf "  %-${width}s" "$m")
    done
    echo "$line"
  done
}

# start_settled NAME SCENE: starts a contestant (the caller's start NAME
# SCENE, which leaves its pid in $!) and lets it settle SETTLE seconds; one
# that ends meanwhile (the peer now and then gives up while it starts) is
# started again, three times at the most. Sets STARTED (its pid); false
# when it never stayed up.
start_settled() {
  local attempt
  for attempt in 1 2 3; do
    start "$1" "$2"
    STARTED=$!
    disown "$STARTED" 2>/dev/null || true  # no job report when the peer is killed
    sleep "$SETTLE"
    kill -0 "$STARTED" 2>/dev/null && return 0
    echo "$1 ended during start-up (attempt $attempt)" >&2
  done
  return 1
}
