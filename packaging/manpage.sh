#!/bin/sh
# Writes the German manual page of plvx-cli from the program's own help (one source for both).
# Usage: manpage.sh PLVX-CLI OUTPUT
set -e
cli="$1"
out="$2"
{
  printf '.TH PLVX-CLI 1 "" "PLVX 8.0" "Benutzerbefehle"\n'
  printf '.SH NAME\nplvx-cli \\- die Kommandozeile von PLVX, der Verwaltung des Kleingartenvereins\n'
  printf '.SH ÜBERSICHT\n.B plvx-cli\n[\\fIOPTIONEN\\fR] \\fIBEFEHL\\fR [\\fIARGUMENTE\\fR]\n'
  printf '.SH BESCHREIBUNG\nplvx-cli arbeitet auf den Vereinen eines Startverzeichnisses wie das Programm plvx: '
  printf 'Stammdaten, Zähler und Abrechnungen, Jahresrechnungen, SEPA-Dateien, Zahlungen, Buchhaltung, '
  printf 'Auswertungen und Ausdrucke als PDF. Jede Ablehnung steht auf der Standardfehlerausgabe und ändert nichts.\n'
  printf '.SH BEFEHLE UND OPTIONEN\n.nf\n'
  "$cli" --help 2>&1 | sed -e 's/\\/\\\\/g' -e 's/^\./\\\&./' -e "s/^'/\\\\\&'/"
  printf '.fi\n.SH SIEHE AUCH\n.BR plvx (1),\ndas Handbuch unter Infos/Handbuch8.pdf im Startverzeichnis (plvx-cli manual).\n'
} > "$out"
