# shellcheck shell=bash
# Sourced by the browser round and the browser figures: installs this folder's npm packages (pinned by
# package-lock.json) with `npm ci` into ${XDG_CACHE_HOME:-~/.cache}/talomir-web/npm/<hash of the lock>,
# once per lock, and sets TALOMIR_WEB_NODE_MODULES to its node_modules.
_web_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v npm >/dev/null || { echo "npm is missing (scripts/setup.sh installs it)" >&2; exit 1; }
_lock=$(sha256sum "$_web_tests/package-lock.json" | cut -c1-16)
_npm_dir=${TALOMIR_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talomir-web}/npm/$_lock
if [[ ! -d $_npm_dir/node_modules ]]; then
  echo "== npm ci (puppeteer-core) into $_npm_dir"
  mkdir -p "$(dirname "$_npm_dir")"
  _npm_tmp=$(mktemp -d "$_npm_dir.XXXXXX")
  cp "$_web_tests/package.json" "$_web_tests/package-lock.json" "$_npm_tmp/"
  # No install scripts: puppeteer-core has none, and the browser is Debian's chromium.
  (cd "$_npm_tmp" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  # Another run may have finished first; either copy is the same.
  mv -T "$_npm_tmp" "$_npm_dir" 2>/dev/null || rm -rf "$_npm_tmp"
fi
export TALOMIR_WEB_NODE_MODULES=$_npm_dir/node_modules
unset _web_tests _lock _npm_dir _npm_tmp
