# The one definition of the Wine environment the project's Windows programs
# run in, sourced by the Wine session of the scripts and by the build's
# wine-run: the project's own prefix, no debug chatter, and no Mono or Gecko
# install prompts when the prefix is made.
# Needs: root (the project's root folder); wine_prefix overrides the prefix.

WINEPREFIX="${wine_prefix:-$root/build/wine-prefix}"
WINEDEBUG="${WINEDEBUG:--all}"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
