#!/usr/bin/env bash
# Installs the build into a temporary prefix as a user would and checks what arrives there:
# exactly the program and the LV2 bundle, byte for byte the built files; lilv, searching only the
# prefix, finds the plug-in and its UI there and the project's lilv host loads and plays it; and
# the installed program starts under Xvfb.
# Usage: installed_smoke.sh CMAKE BUILD_DIR BUILT_PROGRAM BUILT_BUNDLE LV2_HOST_TESTS
set -euo pipefail
cmake=$1
build=$2
built_program=$3
built_bundle=$4
host_tests=$5
here=$(dirname "$0")

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# A DESTDIR in the environment would move the whole install below it.
DESTDIR='' "$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "$1" >&2
    exit 1
}

expected='bin/zarv
lib/lv2/Zarv.lv2/dsp.ttl
lib/lv2/Zarv.lv2/libZarv.so
lib/lv2/Zarv.lv2/manifest.ttl
lib/lv2/Zarv.lv2/ui.ttl'
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] || fail "installed files differ from the deliverables:
$(diff <(echo "$expected") <(echo "$installed"))"

[[ -x "$prefix/bin/zarv" ]] || fail "bin/zarv is not executable"
cmp "$built_program" "$prefix/bin/zarv" || fail "bin/zarv is not the built program"
for file in libZarv.so manifest.ttl dsp.ttl ui.ttl; do
    cmp "$built_bundle/$file" "$prefix/lib/lv2/Zarv.lv2/$file" || fail "$file is not the built one"
done

# LV2_PATH replaces lilv's search path, so the build tree and the system's folders stay unseen.
export LV2_PATH="$prefix/lib/lv2"
lv2ls | grep -qx 'urn:velkori:zarv' || fail "lv2ls does not list urn:velkori:zarv under the prefix"
info=$(lv2info urn:velkori:zarv)
binary="file://$prefix/lib/lv2/Zarv.lv2/libZarv.so"
[[ $(grep -cF "Binary: " <<<"$info") == 2 && $(grep -cF "$binary" <<<"$info") == 2 ]] ||
    fail "lv2info does not name the installed binary for the plug-in and its UI:
$info"
grep -qF 'http://lv2plug.in/ns/extensions/ui#X11UI' <<<"$info" || fail "lv2info shows no X11 UI"

ZARV_TEST_LV2_PATH="$LV2_PATH" DISPLAY=:none "$host_tests" \
    --gtest_filter='Lv2Plugin.FoundWithItsIdentity:Lv2Plugin.InstantiatesAndRunsWithMidi' --gtest_brief=1 ||
    fail "the project's lilv host could not load and play the installed plug-in"

bash "$here/standalone_smoke.sh" "$prefix/bin/zarv" 3 || fail "the installed program did not start"
echo "installed into $prefix: found by lilv, loaded and played, and the program started"
