#!/bin/sh
# make-manpage.sh PROGRAM NAME SUMMARY OUTPUT
# Writes the manual page of a program from its own --help, so that the page
# and the program never tell two stories.
set -e
program=$1 name=$2 summary=$3 output=$4
help=$("$program" --help)
{
  printf '.TH %s 1 "" "faxgate" "faxgate manual"\n' "$(echo "$name" | tr '[:lower:]' '[:upper:]')"
  printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
  printf '.SH DESCRIPTION\n.nf\n'
  # Backslashes are roff escapes; a leading dot or quote would be a request.
  printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
  printf '.fi\n'
  printf '.SH SEE ALSO\nThe faxgate README: the site layout, the drive variables and every\nprogram'"'"'s exit statuses.\n'
} > "$output.tmp"
mv "$output.tmp" "$output"
