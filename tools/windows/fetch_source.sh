#!/usr/bin/env bash
# fetch_source.sh PACKAGE DIR: downloads the upstream source of a Debian source package
# into DIR and unpacks it to DIR/source, once. The machine's own apt configuration is left
# alone: a private source list (the machine's archives, as source entries) and a private
# package-list directory under DIR serve this one download.
set -euo pipefail

package="$1"
dir="$2"
[ -d "$dir/source" ] && exit 0
mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/download"

# The deb lines of the machine's sources, turned into deb-src lines.
sources="$dir/apt/sources.list"
: >"$sources"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    grep -E '^deb ' "$file" | grep -E 'debian' | sed 's/^deb /deb-src /' >>"$sources" || true
done
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822 stanzas: each paragraph's URIs, Suites and Components, as a one-line entry.
    awk -v keyring_default="/usr/share/keyrings/debian-archive-keyring.gpg" '
        function flush() {
            if (uris != "" && suites != "" && types ~ /deb/) {
                n = split(suites, s, " ")
                for (i = 1; i <= n; i++)
                    printf "deb-src [signed-by=%s] %s %s %s\n", (key == "" ? keyring_default : key), uris, s[i], comps
            }
            uris = suites = comps = types = key = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
        /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
        /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
        /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
        /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); key = $0 }
        END { flush() }
    ' "$file" | grep -E 'debian' >>"$sources" || true
done

apt_options=(-o "Dir::Etc::sourcelist=$sources" -o "Dir::Etc::sourceparts=-"
             -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
             -o "APT::Get::List-Cleanup=0")
apt-get "${apt_options[@]}" -q update >/dev/null
(cd "$dir/download" && apt-get "${apt_options[@]}" -q --download-only source "$package" >/dev/null)

# The upstream tarball is all the build needs.
orig="$(ls "$dir"/download/*.orig.tar.* | head -n 1)"
mkdir -p "$dir/unpack"
tar -xf "$orig" -C "$dir/unpack"
mv "$dir/unpack/"* "$dir/source"
rm -rf "$dir/unpack"
