#!/usr/bin/env bash
# Brings the window's catalogues in translations/ up to date with the texts in src/app:
# new texts are added (to be translated), texts gone from the sources are dropped. The
# English catalogue holds only the plural forms; every other text reads as in the sources.
# Languages named as arguments ("fr") get a new, empty catalogue. Needs Qt's translation tools
# (qt6-l10n-tools); the build turns the catalogues into .qm.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=/usr/lib/qt6/bin/lupdate
common=(-recursive src/app -extensions cpp,h -locations none -no-obsolete -silent)
"$lupdate" "${common[@]}" -pluralonly -source-language en -target-language en \
    -ts translations/clipwright_en.ts
languages=("$@")
for catalogue in translations/clipwright_*.ts; do
    language=$(basename "$catalogue" .ts)
    languages+=("${language#clipwright_}")
done
for language in $(printf '%s\n' "${languages[@]}" | sort -u); do
    [ "$language" = en ] && continue
    "$lupdate" "${common[@]}" -source-language en -target-language "$language" \
        -ts "translations/clipwright_$language.ts"
done
