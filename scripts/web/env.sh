# Sourced by the web build's scripts: the environment Debian's emscripten needs here.
#
# - emscripten's cache: Debian ships it prebuilt and frozen under /usr/share/emscripten/cache, which only
#   root may lock. A cache of our own in a writable folder links to the prebuilt libraries.
# - emscripten's JavaScript tools need acorn, which Debian installs for its own node under
#   /usr/share/nodejs; a node from elsewhere finds it only through NODE_PATH.
_system_cache=/usr/share/emscripten/cache
if [[ -z ${EM_CACHE:-} ]]; then
  EM_CACHE=${TALOMIR_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talomir-web}/emcache
  mkdir -p "$EM_CACHE"
  for _entry in "$_system_cache"/*; do
    _name=$(basename "$_entry")
    [[ $_name == cache.lock ]] && continue
    [[ -e $EM_CACHE/$_name ]] || ln -s "$_entry" "$EM_CACHE/$_name"
  done
  export EM_CACHE
fi
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
unset _system_cache _entry _name
