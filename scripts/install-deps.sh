#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run.
# Idempotent and non-interactive; each module lists its packages in
# scripts/packages/<module>.txt (one name per line, '#' starts a comment).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t pkgs < <(cat "$here"/packages/*.txt | sed 's/#.*//' | awk 'NF{print $1}' | sort -u)
# One look at the package database for all of them (one dpkg-query per
# package took most of a minute on a busy machine).
declare -A present=()
while IFS=$'\t' read -r name status; do
    [[ $status == "install ok installed" ]] && present[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${pkgs[@]}" 2>/dev/null || true)
missing=()
for p in "${pkgs[@]}"; do
    [[ -n ${present[$p]:-} ]] || missing+=("$p")
done
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
# The tests run desktop code under a decimal-comma locale, which a fresh
# machine has not generated (package locales).
ensure_locales() {
    if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
        echo "install-deps: generating the locale de_DE.UTF-8"
        $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
}
if ((${#missing[@]} == 0)); then
    echo "install-deps: all ${#pkgs[@]} packages present"
    ensure_locales
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
# slapd asks questions on install; answer them up front.
echo "slapd slapd/no_configuration boolean true" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_locales
