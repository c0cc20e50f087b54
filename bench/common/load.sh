# Sourced by the timing benchmarks' scripts: a busy loop on every processor
# the machine has online (whatever nproc is told to report) while the
# benchmark runs, and the load average before and after.
#   stv_start_load none|all; ...; stv_stop_load (also on exit)
stv_load_pids=()
stv_stop_load() {
  for pid in "${stv_load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${stv_load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stv_load_pids=()
}
stv_start_load() {
  local load=$1 processors
  case "$load" in none|all) ;; *) echo "--load none|all, not $load" >&2; return 2 ;; esac
  processors=$(getconf _NPROCESSORS_ONLN)
  if [ "$load" = all ]; then
    for _ in $(seq "$processors"); do
      ( while :; do :; done ) &
      stv_load_pids+=("$!")
    done
  fi
  echo "load: $load (${#stv_load_pids[@]} busy loops on $processors processors)"
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
}
