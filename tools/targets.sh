# The rows of targets.txt for the shell scripts, read in one place.
# Sourced, from the repository's root:
#   target_names       every row's name, in the table's order
#   target_field NAME COLUMN
#                      a row's field: triplet, processor, emulator,
#                      linkage or about
#   release_targets    the rows whose programs a release publishes: static,
#                      and run here by an emulator
#   target_preset, target_build_dir, target_program NAME
#                      a target's preset, build folder and program; besides
#                      the rows, "amd64" is this machine's static build
# shellcheck shell=bash
_target_rows=$(awk '!/^#/ && NF' targets.txt)
[ -n "$_target_rows" ] || { echo "targets.txt has no rows" >&2; exit 1; }
mapfile -t target_names < <(awk '{ print $1 }' <<<"$_target_rows")
mapfile -t release_targets < <(awk '$4 != "-" && $5 == "static" { print $1 }' <<<"$_target_rows")
target_field() {  # NAME COLUMN
  local column
  case $2 in
    triplet) column=2 ;; processor) column=3 ;; emulator) column=4 ;;
    linkage) column=5 ;;
    about) awk -v n="$1" '$1 == n { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' \
      <<<"$_target_rows"; return ;;
    *) echo "target_field: no column $2" >&2; return 1 ;;
  esac
  awk -v n="$1" -v c="$column" '$1 == n { print $c }' <<<"$_target_rows"
}
target_preset() { if [ "$1" = amd64 ]; then echo static; else echo "$1"; fi; }
target_build_dir() { echo "build-$(target_preset "$1")"; }
target_program() {  # NAME
  local suffix=
  case $1 in windows) suffix=.exe ;; wasm32-wasi) suffix=.wasm ;; esac
  echo "$(target_build_dir "$1")/shapecalc$suffix"
}
