#!/bin/sh
# Soak run: a site of each board on the simulated line takes many faxes
# through its batch loop (faxgate-run), with mixed outcomes (delivered,
# busy, no answer, hang-up part-way) and faxes coming in, in a few waves.
# At the end every outbound item must be final (or pending with a notice
# saying why), the counts must add up, nothing may be left in OUTGOING\ or
# the board's work folders, and neither the loop's memory and descriptors
# nor the programs' peak memory may grow from the first wave to the last.
#
#   tools/soak.sh [--faxes N] [--received M] [--waves W] [--board gammalink|cfax|both]
#                 [--line simulated|rules]
#   defaults: 2000 faxes and 100 received faxes a board, 4 waves, both
#   boards, the simulated line. CI runs a short form (see .ci/run).
#   FAXGATE_BUILD  the build folder with the programs (default build/)
#   FAXGATE_SOAK   where the sites go (default <build>/soak/)
# Exit status 0 when every check held; 1 with the failed checks named.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=${FAXGATE_BUILD:-$top/build}
soak=${FAXGATE_SOAK:-$build/soak}
faxes=2000
received=100
waves=4
boards="gammalink cfax"
line=simulated
while [ $# -gt 0 ]; do
  case $1 in
    --faxes) faxes=$2; shift 2 ;;
    --received) received=$2; shift 2 ;;
    --waves) waves=$2; shift 2 ;;
    --board) [ "$2" = both ] && boards="gammalink cfax" || boards=$2; shift 2 ;;
    --line) line=$2; shift 2 ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: tools/soak.sh [--faxes N] [--received M] [--waves W]" \
            "[--board gammalink|cfax|both] [--line simulated|rules]" >&2; exit 2 ;;
  esac
done
[ "$waves" -ge 1 ] || { echo "soak.sh: --waves must be at least 1" >&2; exit 2; }
if [ ! -x /usr/bin/time ]; then
  echo "soak.sh: /usr/bin/time is needed (Debian: apt-get install time)" >&2
  exit 1
fi
for p in faxgate-site faxgate-list faxgate-run mailhub-gammalink mailhub-cfax outtray sheetout \
         gammalink-board cfax-board flipset; do
  [ -x "$build/bin/$p" ] || { echo "soak.sh: $build/bin/$p is missing (build it first)" >&2; exit 1; }
done
export FAXGATE_WATCHDOG=off
export FAXGATE_LOCK_WAIT=600
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The remote machines, by the fax number's last digit. The outcome of each
# fax follows from its number and its pages: a one-page letter to 5550006
# gets through with its cover page, a three-page report never does (the
# remote hangs up after the second page).
write_board_cfg() {
  cat >"$1" <<EOF
[line]
line = $line
5550000 = csid "SOAK ANSWER"
5550001 = csid "SOAK ANSWER 2"
5550002 = busy
5550003 = no answer
5550004 = busy 3
5550005 = csid "SOAK ANSWER 5"
5550006 = hang up after 2
5550007 = csid "SOAK ANSWER 7", modem V.29
5550008 = no dial tone
5550009 = csid "SOAK ANSWER 9"
EOF
}

# Whether fax k (its number 555000<k mod 10>, three pages in every other
# ten) is
# delivered at last with two attempts: busy 3 takes the first three calls
# to that number only, so those faxes are counted from the calls made.
outcome_of() {
  case $(($1 % 10)) in
    2 | 3 | 8) echo rejected ;;
    6) [ $(($1 / 10 % 2)) -eq 1 ] && echo rejected || echo sent ;;
    4) echo either ;;
    *) echo sent ;;
  esac
}

# Programs of the loop, each run under /usr/bin/time: the loop takes its
# programs from its own folder, so its copy sits among these wrappers. The
# board's own work is the board's program itself (the loop gives it its
# turn only when it is the site's \GAMMA\GCL.EXE).
make_wrappers() {
  wrap=$1
  mkdir -p "$wrap"
  cp "$build/bin/faxgate-run" "$wrap/faxgate-run"
  ln -s "$build/bin/gammalink-board" "$wrap/gammalink-board"
  for p in mailhub-gammalink mailhub-cfax outtray sheetout; do
    cat >"$wrap/$p" <<EOF
#!/bin/sh
exec /usr/bin/time -a -o "$wrap/peaks" -f "$p %M" "$build/bin/$p" "\$@"
EOF
    chmod +x "$wrap/$p"
  done
}

# The loop's resident memory (kB) and open descriptors, once a second.
watch_loop() {
  pid=$1
  out=$2
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    [ -n "$rss" ] && echo "$rss $fds" >>"$out"
    sleep 1
  done
}

# The largest value of column 2 in lines of file $1 that start with $2.
peak_of() { awk -v p="$2" '$1 == p && $2 > m {m = $2} END {print m + 0}' "$1"; }

soak_board() {
  board=$1
  site=$soak/$board
  rm -rf "$site"
  mkdir -p "$soak"
  "$build/bin/faxgate-site" "$site" --board "$board" >/dev/null
  write_board_cfg "$site/BOARD.CFG"
  wrap=$site/bin
  make_wrappers "$wrap"
  docs=$site/KVS/DOCS
  mkdir -p "$docs"
  printf 'Soak test letter.\r\nOne page.\r\n' >"$docs/ONE.TXT"
  printf 'Soak test report, page 1.\r\n\014Page 2.\r\n\014Page 3.\r\n' >"$docs/THREE.TXT"
  printf 'A fax coming in.\r\n' >"$docs/IN.TXT"
  export FAXGATE_DRIVE_C="$site"
  cd "$site/KVS"
  start=$(date +%s)
  per_wave=$(((faxes + waves - 1) / waves))
  in_wave=$(((received + waves - 1) / waves))
  k=0
  r=0
  wave=1
  while [ "$wave" -le "$waves" ]; do
    : >"$wrap/peaks"
    : >"$site/loop-$wave"
    n=0
    while [ "$n" -lt "$per_wave" ] && [ "$k" -lt "$faxes" ]; do
      doc=ONE.TXT
      [ $((k / 10 % 2)) -eq 1 ] && doc=THREE.TXT
      "$build/bin/faxgate-list" add --fax-number "555000$((k % 10))" --files "DOCS\\$doc" \
        --recipient "Soak $k" --sender "SOAK" --attempts 2 >/dev/null
      k=$((k + 1))
      n=$((n + 1))
    done
    n=0
    while [ "$n" -lt "$in_wave" ] && [ "$r" -lt "$received" ]; do
      "$build/bin/$board-board" receive --csid "REMOTE $r" DOCS/IN.TXT >/dev/null
      r=$((r + 1))
      n=$((n + 1))
    done
    "$wrap/faxgate-run" --until-done --pause 0 >>"$site/rounds.log" 2>&1 &
    loop=$!
    watch_loop "$loop" "$site/loop-$wave" &
    watcher=$!
    wait "$loop" || fail "$board wave $wave: faxgate-run ended with $?"
    wait "$watcher" || true
    cp "$wrap/peaks" "$site/peaks-$wave"
    # The mail side takes the answered items out of OUTLIST, as a site's
    # does, so every wave starts from a list of the same size.
    list_file="$site/KVS/TRANSITLIST/OUTLIST"
    cp "$list_file" "$site/answered-$wave"
    head -c 246 "$site/answered-$wave" >"$list_file"
    wave=$((wave + 1))
  done
  end=$(date +%s)
  cd "$top"
  check_board "$board" "$site" "$((end - start))"
}

check_board() {
  board=$1
  site=$2
  seconds=$3
  # The items every wave left, by state (the list's 246-byte header, then
  # 2234-byte items: the status at 2220, the notice at 856). A pending item
  # must say why in its notice; a rejected one must be one the line
  # refused ("Last attempt ... failed"), not a fault of the gateway's own
  # (a conversion or submission error).
  # shellcheck disable=SC2046
  set -- $(python3 -c '
import struct, sys
counts = {0: 0, 1: 0, 2: 0, 12: 0}
bad = 0
total = 0
for name in sys.argv[1:]:
    data = open(name, "rb").read()
    for at in range(246, len(data) - 2233, 2234):
        status = struct.unpack_from("<h", data, at + 2220)[0]
        notice = data[at + 856:at + 1356].split(b"\0")[0].decode("latin-1")
        counts[status] = counts.get(status, 0) + 1
        total += 1
        if (status == 2 and not notice.strip()) or (status == 1 and not notice.startswith("Last attempt")):
            bad += 1
            if bad <= 5:
                print("   item %d: %s" % (struct.unpack_from("<h", data, at + 2)[0], notice[:70]), file=sys.stderr)
print(total, counts[0], counts[1], counts[2], counts[12], bad)
' "$site"/answered-*)
  total=$1 sent=$2 rejected=$3 pending=$4 submitted=$5 bad_notices=$6
  # Inbound items: the status view's lines that start with a number and a
  # state (a notice's later lines stand under the NOTICE column alone).
  inbound=$( (cd "$site/KVS" && "$build/bin/faxgate-list" status 'TRANSITLIST\INLIST') |
            grep -cE '^ *[0-9]+ +(pending|submitted|sent|rejected) ' || true)
  expect_sent=0
  expect_rejected=0
  either=0
  k=0
  while [ "$k" -lt "$faxes" ]; do
    case $(outcome_of "$k") in
      sent) expect_sent=$((expect_sent + 1)) ;;
      rejected) expect_rejected=$((expect_rejected + 1)) ;;
      *) either=$((either + 1)) ;;
    esac
    k=$((k + 1))
  done
  echo "== $board: $faxes faxes, $received received, $waves waves, $line line, ${seconds} s"
  echo "   outbound $total: $sent sent, $rejected rejected, $pending pending, $submitted submitted"
  echo "   inbound items $inbound"
  [ "$total" -eq "$faxes" ] || fail "$board: the waves answered $total items, not $faxes"
  [ $((sent + rejected + pending + submitted)) -eq "$total" ] ||
    fail "$board: the states do not add up to $total"
  [ "$submitted" -eq 0 ] || fail "$board: $submitted items still submitted"
  [ "$bad_notices" -eq 0 ] ||
    fail "$board: $bad_notices items pending without a notice or rejected by the gateway itself"
  [ "$sent" -ge "$expect_sent" ] && [ "$sent" -le $((expect_sent + either)) ] ||
    fail "$board: $sent sent, expected $expect_sent to $((expect_sent + either))"
  [ "$rejected" -ge "$expect_rejected" ] && [ "$rejected" -le $((expect_rejected + either)) ] ||
    fail "$board: $rejected rejected, expected $expect_rejected to $((expect_rejected + either))"
  [ "$inbound" -eq "$received" ] || fail "$board: $inbound inbound items, $received faxes came in"
  dcx=$(find "$site/KVS/INCOMING" -type f -iname '*.DCX' | wc -l)
  [ "$dcx" -eq "$received" ] || fail "$board: $dcx DCX files in INCOMING\\, $received faxes came in"
  printed=$(find "$site/PRINTED" -type f 2>/dev/null | wc -l)
  [ "$printed" -eq "$received" ] || fail "$board: $printed faxes printed, $received came in"
  left=$(find "$site/KVS/OUTGOING" "$site/KVS/OUTTRAY" -type f | wc -l)
  [ "$left" -eq 0 ] || fail "$board: $left files left in OUTGOING\\ or OUTTRAY\\"
  if [ "$board" = cfax ]; then
    # The send program's log OUTLOG.CFX and the last conversion's set
    # TMP~FILE.??? stay until the next send or conversion clears them: at
    # most one fax's pages, never more.
    left=$(find "$site/CFAX" -maxdepth 1 -type f ! -name '*.EXE' ! -name OUTLOG.CFX \
           ! -name 'TMP~FILE.[0-9][0-9][0-9]' | wc -l)
    [ "$left" -eq 0 ] || fail "cfax: $left files left in \\CFAX\\: $(ls "$site/CFAX" | head -8)"
    work=$(find "$site/CFAX" -maxdepth 1 -name 'TMP~FILE.*' | wc -l)
    [ "$work" -le 4 ] || fail "cfax: $work conversion work files left in \\CFAX\\"
  else
    left=$(find "$site/GAMMA/RECEIVE" -type f 2>/dev/null | wc -l)
    [ "$left" -eq 0 ] || fail "gammalink: $left files left in \\GAMMA\\RECEIVE\\"
    # Records of the board's store still in its Pending queue (queue number 1).
    jobs=$(python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else b""
print(sum(1 for k in range(0, len(data) - 515, 516) if struct.unpack_from("<H", data, k + 12)[0] == 1))
' $(find "$site/GAMMA/QUEUE" -iname QUEUES.DAT))
    [ "$jobs" -eq 0 ] || fail "gammalink: $jobs jobs left in the board's Pending queue"
  fi
  # Growth: the loop's memory and descriptors in the last wave against the
  # first, and each program's peak memory (every wave starts from a list
  # of the same size: a tenth more is growth, not noise).
  first=$site/loop-1
  last=$site/loop-$waves
  rss1=$(awk '$1 > m {m = $1} END {print m + 0}' "$first")
  rssn=$(awk '$1 > m {m = $1} END {print m + 0}' "$last")
  fd1=$(awk '$2 > m {m = $2} END {print m + 0}' "$first")
  fdn=$(awk '$2 > m {m = $2} END {print m + 0}' "$last")
  echo "   faxgate-run: peak RSS ${rss1} kB in wave 1, ${rssn} kB in wave $waves;" \
       "descriptors $fd1 and $fdn"
  [ "$fdn" -le "$fd1" ] || fail "$board: the loop's descriptors grew from $fd1 to $fdn"
  [ "$rssn" -le $((rss1 + rss1 / 10 + 256)) ] || fail "$board: the loop's memory grew from $rss1 to $rssn kB"
  for p in mailhub-$board outtray sheetout; do
    m1=$(peak_of "$site/peaks-1" "$p")
    mn=$(peak_of "$site/peaks-$waves" "$p")
    [ "$m1" -gt 0 ] || continue
    echo "   $p: peak RSS ${m1} kB in wave 1, ${mn} kB in wave $waves"
    [ "$mn" -le $((m1 + m1 / 10 + 256)) ] || fail "$board: $p's peak memory grew from $m1 to $mn kB"
  done
}

for b in $boards; do
  soak_board "$b"
done
if [ "$failures" -gt 0 ]; then
  echo "soak.sh: $failures checks failed"
  exit 1
fi
echo "soak.sh: every check held"
