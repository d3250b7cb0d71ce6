#!/bin/sh
# The faxgate demo: builds what it needs, makes two throw-away sites (one
# for each board) on a simulated telephone line, submits a realistic set of
# faxes, lets two remote machines send faxes in, runs the batch loop until
# the work is done, and shows what happened: a table per site and PNG
# previews of what the remote machines received and of what came in.
#
#   tools/demo.sh            the sites go to build/demo/
#   FAXGATE_DEMO=DIR tools/demo.sh
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
build=${FAXGATE_BUILD:-$top/build}
demo=${FAXGATE_DEMO:-$build/demo}
bin=$build/bin
programs="mailhub-gammalink mailhub-cfax outtray sheetout flipset gammalink-board cfax-board
          faxgate-site faxgate-setup faxgate-list faxgate-run faxgate-view faxgate-web"

say() { printf '\n== %s\n' "$*"; }

# --- Build ---------------------------------------------------------------
say "Building (once; later runs only rebuild what changed)"
"$top/tools/install-deps.sh"
build_start=$(date +%s)
mkdir -p "$build"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$top" -B "$build" $launcher >"$build/demo-configure.log" 2>&1 ||
  { cat "$build/demo-configure.log"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $programs >"$build/demo-build.log" 2>&1 ||
  { tail -40 "$build/demo-build.log"; exit 1; }
build_end=$(date +%s)
echo "built in $((build_end - build_start)) s (log: $build/demo-build.log)"

# --- The sites -----------------------------------------------------------
demo_start=$(date +%s)
rm -rf "$demo"
mkdir -p "$demo"
# The demo has no watchdog monitor; nothing is to be armed.
export FAXGATE_WATCHDOG=off

# The readable setup of a site: its administrator, where received faxes go,
# the print driver, and the FAX service with the site's own number.
write_config() {
  cat >"$2" <<EOF
[admin]
administrator = DEMO ADMIN
incoming_fax_to = Both
printer_driver = -m1
watchdog_minutes = 40

[service]
name = FAX
type = FAX
fax_number = $1
max_attempts = 3
dial_prefix =
voice_number = +1 555 0101
cover_top = $3
cover_bottom = $4
EOF
}

# The documents the senders attach: a letter, a floor plan (PCX), a
# two-page report (DCX), a price list (PostScript) and notes.
make_documents() {
  docs=$1
  mkdir -p "$docs"
  printf '%s\r\n' \
    "ACME Trading Company Ltd.          12 Harbour Road, Port Town" \
    "" \
    "Dear Ms. Miller," \
    "" \
    "thank you for your order of 14 December. The goods leave our warehouse" \
    "on Monday; please find the delivery plan and the price list in the" \
    "following faxes." \
    "" \
    "Yours sincerely," \
    "" \
    "John Smith, Sales" >"$docs/LETTER.TXT"
  printf '%s\r\n' "Notes for the delivery:" "" \
    "  - gate 3 opens at 7:00" "  - call the voice number on arrival" >"$docs/NOTES.TXT"
  draw_page "Floor plan, hall 3" "$docs/PLAN.PCX" 1
  draw_page "Quarterly report, page 1" "$docs/REPORT1.PCX" 2
  draw_page "Quarterly report, page 2" "$docs/REPORT2.PCX" 3
  make_dcx "$docs/REPORT.DCX" "$docs/REPORT1.PCX" "$docs/REPORT2.PCX"
  cat >"$docs/PRICES.PS" <<'EOF'
%!PS-Adobe-3.0
%%Pages: 1
%%Page: 1 1
/Helvetica-Bold findfont 28 scalefont setfont
72 720 moveto (Price list, winter) show
/Helvetica findfont 16 scalefont setfont
% A row: the article at the left margin, its price right-aligned.
/row { /y exch def /price exch def 72 y moveto show
       540 price stringwidth pop sub y moveto price show } def
(Crate of apples) (12.50) 680 row
(Crate of pears) (14.00) 655 row
(Barrel of cider) (48.00) 630 row
4 setlinewidth 72 610 moveto 540 610 lineto stroke
showpage
%%EOF
EOF
}

# A fine page (204 x 196 dpi) with a title and a drawing, as a one-bit PCX.
draw_page() {
  convert -size 1728x2200 xc:white -fill none -stroke black -strokewidth 8 \
    -draw "rectangle 150,300 1550,1900" -draw "line 150,1000 900,1000" \
    -draw "line 900,300 900,1900" -draw "circle $((400 + 300 * $3)),1400 $((500 + 300 * $3)),1400" \
    -stroke none -fill black -pointsize 90 -draw "text 150,200 '$1'" \
    -monochrome pbm:- | ppmtopcx >"$2" 2>/dev/null
}

# A DCX file of PCX pages: the magic, the page table, then the pages.
make_dcx() {
  out=$1
  shift
  perl -e '
    my @pages = map { local $/; open(my $f, "<:raw", $_) or die "$_: $!"; <$f> } @ARGV;
    my @offsets; my $at = 4100;
    for (@pages) { push @offsets, $at; $at += length $_ }
    print pack("V", 987654321), pack("V1024", @offsets, (0) x (1024 - @offsets)), @pages;
  ' "$@" >"$out"
}

# Submits the demo's faxes to a site through the list tool, as the mail
# side would: each with its recipient, number, attachments and options.
submit_faxes() {
  list() { "$bin/faxgate-list" add --sender "(John Smith) JSMITH@SALES" "$@" >/dev/null; }
  list --recipient "Ms. Miller, Acme" --fax-number "555 0123" --files 'DOCS\LETTER.TXT' \
    --options P1
  list --recipient "Harbour Office" --fax-number "555-0150" --files 'DOCS\PLAN.PCX' --options P0
  list --recipient "Ms. Miller, Acme" --fax-number "555 0123" --files 'DOCS\REPORT.DCX' \
    --options P0
  list --recipient "Harbour Office" --fax-number "555-0150" --files 'DOCS\PRICES.PS' --options P0
  list --recipient "Ms. Miller, Acme" --fax-number "555 0123" \
    --files 'DOCS\NOTES.TXT,DOCS\PLAN.PCX' --options P1
  list --recipient "Busy Desk" --fax-number "555 0188" --files 'DOCS\LETTER.TXT' --options P1
  list --recipient "Old Number" --fax-number "555 0199" --files 'DOCS\NOTES.TXT' --options P0 \
    --attempts 2
}

# Two remote machines send faxes in: the board takes the calls.
receive_faxes() {
  board=$1
  "$bin/$board-board" receive --csid "ACME SALES" DOCS/PLAN.PCX DOCS/NOTES.TXT >/dev/null
  "$bin/$board-board" receive --csid "HARBOUR OFFICE" DOCS/REPORT.DCX >/dev/null
}

for board in gammalink cfax; do
  site=$demo/$board
  say "Site $board: $site"
  if [ $board = gammalink ]; then
    write_config "+1 555 0100" "$demo/$board.cfg" TOP.TIF BOTTOM.TIF
  else
    write_config "+1 555 0200" "$demo/$board.cfg" LOGO.PCX BANNER.TXT
  fi
  "$bin/faxgate-site" "$site" --board $board --config "$demo/$board.cfg" | tail -1
  (
    cd "$site/KVS"
    export FAXGATE_DRIVE_C="$site"
    make_documents "$site/KVS/DOCS"
    submit_faxes
    receive_faxes $board
    echo "7 faxes submitted, 2 faxes coming in; the batch loop runs:"
    "$bin/faxgate-run" --until-done --pause 0
  )
done

# --- What happened --------------------------------------------------------
for board in gammalink cfax; do
  site=$demo/$board
  previews=$demo/previews/$board
  (
    cd "$site/KVS"
    export FAXGATE_DRIVE_C="$site"
    say "Site $board: outbound faxes (TRANSITLIST\\OUTLIST)"
    "$bin/faxgate-list" status
    say "Site $board: inbound faxes (TRANSITLIST\\INLIST)"
    "$bin/faxgate-list" status 'TRANSITLIST\INLIST'
    say "Site $board: pages printed (PRINTED\\)"
    ls -1 "$site/PRINTED" 2>/dev/null || echo "(none)"
    for remote in "$site"/REMOTE/*/; do
      for call in "$remote"CALL*.TIF; do
        [ -e "$call" ] || continue
        "$bin/faxgate-view" "$call" "$previews/sent-to-$(basename "$remote")" >/dev/null
      done
    done
    for fax in INCOMING/*.DCX INCOMING/*.dcx; do
      [ -e "$fax" ] || continue
      "$bin/faxgate-view" "$fax" "$previews/received" >/dev/null
    done
  )
done
demo_end=$(date +%s)

say "Done in $((demo_end - demo_start)) s (the build apart)"
cat <<EOF
Look at:
  $demo/previews/<board>/sent-to-<number>/   what each remote machine received
  $demo/previews/<board>/received/            the faxes that came in
  (each *-sheet.png shows all pages of a fax at once)
  $demo/<board>/PRINTED/                      the printed faxes, as PDF
  $demo/<board>/KVS/LOG/TRACE.LOG             the gateway's trace log

The status page of a site:
  cd $demo/cfax/KVS && FAXGATE_DRIVE_C=$demo/cfax $bin/faxgate-web
  then open http://127.0.0.1:8025/ (Ctrl-C stops it)
EOF
