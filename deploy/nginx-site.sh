#!/bin/sh
# Writes SKYSCREE's nginx site to standard output from deploy/nginx/skyscree.conf.in, with the
# page's Content-Security-Policy from web/csp.txt:
#   deploy/nginx-site.sh --cert FILE --key FILE --site DIR [--name HOST] [--https ADDR]
#     [--http ADDR] [--server HOST:PORT]... [--access-log FILE]
# --site is the browser build's site folder as installed; each --server is a score server
# (default 127.0.0.1:8000); --https and --http are nginx's listen addresses (443 and 80);
# --access-log is the site's access log (/var/log/nginx/access.log).
set -e
here=$(cd "$(dirname "$0")" && pwd)

name=_
https=443
http=80
cert=
key=
site=
servers=
log=/var/log/nginx/access.log
usage() {
    echo "usage: $0 --cert FILE --key FILE --site DIR [--name HOST] [--https ADDR] [--http ADDR] [--server HOST:PORT]... [--access-log FILE]" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case "$1" in
    --name) name=$2 ;;
    --https) https=$2 ;;
    --http) http=$2 ;;
    --cert) cert=$2 ;;
    --key) key=$2 ;;
    --site) site=$2 ;;
    --server) servers="$servers $2" ;;
    --access-log) log=$2 ;;
    *) usage ;;
    esac
    shift 2
done
[ -n "$cert" ] && [ -n "$key" ] && [ -n "$site" ] || usage
[ -n "$servers" ] || servers=127.0.0.1:8000

# Every value becomes one word of nginx's configuration: nothing that could end a directive,
# open a block, start a variable or need quoting.
plain() {
    case "$2" in
    "" | *[!A-Za-z0-9_.:/@+\[\]-]*)
        echo "$0: $1 '$2' holds a character nginx would read as syntax" >&2
        exit 2
        ;;
    esac
}
plain --name "$name"
plain --https "$https"
plain --http "$http"
plain --cert "$cert"
plain --key "$key"
plain --site "$site"
plain --access-log "$log"
for s in $servers; do plain --server "$s"; done

# The policy is one line inside double quotes: it may hold neither of those nor a variable.
csp=$(cat "$here/../web/csp.txt")
case "$csp" in
"" | *[\"\\\$]* | *"
"*)
    echo "$0: web/csp.txt must be one line without double quotes, backslashes or \$" >&2
    exit 2
    ;;
esac

upstreams=""
for s in $servers; do upstreams="$upstreams    server $s;\\
"; done
upstreams=${upstreams%\\
}

# sed's replacement text: & and the delimiter | taken literally.
quote() { printf '%s' "$1" | sed 's/[&|\\]/\\&/g'; }
sed -e "s|@NAME@|$(quote "$name")|g" -e "s|@HTTPS@|$(quote "$https")|g" \
    -e "s|@HTTP@|$(quote "$http")|g" -e "s|@CERT@|$(quote "$cert")|g" \
    -e "s|@KEY@|$(quote "$key")|g" -e "s|@SITE@|$(quote "$site")|g" -e "s|@LOG@|$(quote "$log")|g" \
    -e "s|@CSP@|$(quote "$csp")|g" -e "s|@SERVERS@|$upstreams|" \
    "$here/nginx/skyscree.conf.in"
