#!/usr/bin/env bash
# Fails when a folder of src/ includes a folder it may not: the layers, lowest first, are
#   platform < util < storage, dsp < recording, display < ui < outreach < scene < app
# (folders on one level do not include each other), lab over dsp and storage, cli over dsp and storage
# (nothing from recording, display, ui, outreach or scene), labapp over lab and display, and nothing
# includes app, cli or labapp. Prints every offending line; exit 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include besides itself.
declare -A allowed=(
  [platform]=""
  [util]="platform"
  [storage]="platform util"
  [dsp]="platform util"
  [recording]="platform util storage dsp"
  [display]="platform util storage dsp"
  [ui]="platform util storage dsp recording display"
  [outreach]="platform util storage dsp recording display ui"
  [scene]="platform util storage dsp recording display ui outreach"
  [app]="platform util storage dsp recording display ui outreach scene"
  [lab]="platform util storage dsp"
  [cli]="platform util storage dsp"
  [labapp]="platform util storage dsp display lab"
)

bad=0
for dir in src/*/; do
  from=$(basename "$dir")
  if [ -z "${allowed[$from]+set}" ]; then
    echo "src/$from: a folder the layer check does not know; add it to scripts/check-layers.sh"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    lineno=${rest%%:*}
    to=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$rest")
    [ "$to" = "$from" ] && continue
    case " ${allowed[$from]} " in
      *" $to "*) ;;
      *) echo "$file:$lineno: $from includes $to"; bad=1 ;;
    esac
  done < <(grep -rnE '^\s*#\s*include "[a-z]+/' "$dir" || true)
done
exit $bad
