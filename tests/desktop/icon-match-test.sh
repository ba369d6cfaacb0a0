#!/usr/bin/env bash
# The scalable icon must show what the PNG images show. Rendered at each image's size,
# the SVG may differ from the image only by anti-aliasing: a small RMS difference, and
# no pixel off by more than a quarter of full scale. The 16 pixel image draws fewer
# periods to stay legible, so it is the case that must differ.
# Usage: icon-match-test.sh ICON_DIR
set -u
icons=$1
for tool in rsvg-convert compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d /tmp/quorvel-icons.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
# size, largest RMS difference (fraction of full scale), expected to match
for case in "32 0.015 yes" "48 0.015 yes" "128 0.015 yes" "256 0.015 yes" "16 0.015 no"; do
  read -r px limit match <<<"$case"
  rsvg-convert -w "$px" -h "$px" "$icons/quorvel.svg" -o "$work/svg-$px.png" ||
    { echo "FAIL: the SVG does not render at $px px"; failures=$((failures + 1)); continue; }
  # compare writes its figure to stderr; "RMSE (fraction)" and a pixel count.
  rmse=$(compare -metric RMSE "$work/svg-$px.png" "$icons/mainframe-$px.png" null: 2>&1 |
         sed -n 's/.*(\(.*\)).*/\1/p')
  far=$(compare -metric AE -fuzz 25% "$work/svg-$px.png" "$icons/mainframe-$px.png" null: 2>&1)
  if [ -z "$rmse" ] || ! [[ "$far" =~ ^[0-9]+$ ]]; then
    echo "FAIL: $px px: compare gave no figures ($rmse, $far)"
    failures=$((failures + 1))
    continue
  fi
  same=$(awk -v r="$rmse" -v l="$limit" -v f="$far" 'BEGIN { print (r <= l && f == 0) ? "yes" : "no" }')
  echo "$px px: RMS difference $rmse, $far pixel(s) off by more than 25 % (match: $same, expected $match)"
  [ "$same" = "$match" ] || failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || { echo "FAIL: $failures size(s)"; exit 1; }
echo PASS
