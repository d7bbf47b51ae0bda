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
