#!/usr/bin/env bash
# The sparse package is made again when a signing setting changes, and only then: a build of
# this source configured in a scratch folder, its package built, then configured again with a
# certificate, with the certificate moved, renewed in place, and taken away. A build after an
# unchanged configure does nothing, and the password is written into no file of the build.
#   signing_settings.sh SCRATCH_DIR
set -uo pipefail

scratch=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
unset JEX_SIGNING_PFX JEX_SIGNING_TIMESTAMP JEX_SIGNING_PASSWORD

failures=0
pass() { echo "ok    $1"; }
fail() {
    echo "FAIL  $1"
    sed 's/^/      /' "$scratch.log" | tail -n 15
    failures=$((failures + 1))
}

rm -rf "$scratch" "$scratch.keys"
mkdir -p "$scratch.keys"
trap 'rm -rf "$scratch" "$scratch.keys" "$scratch.log"' EXIT

configure() { (cd "$repo" && cmake --preset win64 -B "$scratch") >"$scratch.log" 2>&1; }
build() { cmake --build "$scratch" --target sparse_package >"$scratch.log" 2>&1; }
# expect WHAT PATTERN: the last build's output says PATTERN
expect() { if grep -q "$2" "$scratch.log"; then pass "$1"; else fail "$1 (the build did not say \"$2\")"; fi; }
expect_nothing_done() { expect "$1" 'no work to do'; }

configure || { fail "the scratch build configures"; exit 1; }
build || { fail "the package builds unsigned"; exit 1; }
expect "without a certificate the package is left unsigned" 'is left unsigned'
build
expect_nothing_done "a second build does nothing"

password=$(openssl rand -hex 24)
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scratch.keys/key.pem" -out "$scratch.keys/cert.pem" -days 1 \
    -subj /CN=Jex -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1
make_pfx() { openssl pkcs12 -export -inkey "$scratch.keys/key.pem" -in "$scratch.keys/cert.pem" -out "$1" \
    -passout "pass:$password" >/dev/null 2>&1; }
make_pfx "$scratch.keys/first.pfx" || { fail "openssl made a certificate"; exit 1; }

export JEX_SIGNING_PFX="$scratch.keys/first.pfx" JEX_SIGNING_PASSWORD="$password"
configure && build
expect "a certificate named at configure signs the package" 'jex-sparse.msix signed'
configure && build
expect_nothing_done "the same certificate again does nothing"
if grep -rqF "$password" "$scratch"; then fail "the password is in no file of the build"; else pass "the password is in no file of the build"; fi

cp "$scratch.keys/first.pfx" "$scratch.keys/second.pfx"
export JEX_SIGNING_PFX="$scratch.keys/second.pfx"
configure && build
expect "a certificate moved to another file signs again" 'jex-sparse.msix signed'

make_pfx "$scratch.keys/second.pfx"
# Ninja compares times, which the file system keeps in ticks: the renewed file is made newer.
until [ "$scratch.keys/second.pfx" -nt "$scratch/bin/jex-sparse.msix" ]; do touch "$scratch.keys/second.pfx"; done
build
expect "a certificate renewed in place signs again" 'jex-sparse.msix signed'

# The certificate needs its password: signing again without it fails, and says so.
unset JEX_SIGNING_PASSWORD
configure && build
expect "a password taken away signs again" 'could not sign'

unset JEX_SIGNING_PFX
configure && build
expect "without the certificate the package is made again, unsigned" 'is left unsigned'
build
expect_nothing_done "and then left be"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
