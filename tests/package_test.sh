#!/usr/bin/env bash
# The Debian package unpacked into a scratch root: its programs run from there, and it holds the
# desktop entry, the icon and the manual page.
set -euo pipefail
build="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/plvx_*.deb)
info=$(dpkg-deb --info "$deb")
[[ "$info" == *"Depends:"*"libqt6widgets6"* ]] || { echo "Paket ohne Qt-Abhängigkeit"; exit 1; }
dpkg -x "$deb" "$scratch/root"
for f in usr/bin/plvx usr/bin/plvx-cli usr/bin/plvx-start usr/share/applications/plvx.desktop \
         usr/share/icons/hicolor/scalable/apps/plvx.svg usr/share/man/de/man1/plvx-cli.1.gz; do
  [ -e "$scratch/root/$f" ] || { echo "fehlt im Paket: $f"; exit 1; }
done
help=$("$scratch/root/usr/bin/plvx-cli" --help)
[[ "$help" == "Aufruf: plvx-cli"* ]] || { echo "plvx-cli aus dem Paket läuft nicht"; exit 1; }
man=$(zcat "$scratch/root/usr/share/man/de/man1/plvx-cli.1.gz")
[[ "$man" == *"invoices create"* ]] || { echo "Handbuchseite ohne Befehle"; exit 1; }
"$scratch/root/usr/bin/plvx-cli" --root "$scratch/start" --verein Probe --yes init >/dev/null
echo "Paket in Ordnung: $(basename "$deb")"
