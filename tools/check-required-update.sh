#!/usr/bin/env bash
# Checks the update check end to end with the real program: corvisk, started
# under a virtual display on a copy of the demo folder whose settings name an
# update service, sends its request through http_proxy to a small local
# server, which replies that the update is required; the program must show
# its message, open the manual request through xdg-open (captured here) and
# close. Needs xvfb-run, xdotool (to answer the message) and python3.
#   tools/check-required-update.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# The program folder: the demo's programs, no devices, an update service.
mkdir -p "$work/program/devices" "$work/bin" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$build/demo/corvisk" "$build/demo/corvisklink" "$build/demo/libcorviskdevice.so" "$work/program/"
printf '[Update]\nDomain=example.test\nKey=0102040810204080\n' >"$work/program/ipdesp.dll"

# xdg-open, as the desktop runs it, records what it was asked to open.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# The proxy: logs each request line, answers "update required".
cat >"$work/proxy.py" <<'PY'
import http.server, sys
class Proxy(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[1], "a") as log:
            log.write(self.requestline + "\n")
        body = b"1\n1\nVisit us\nhttp://www.example.test/\nVersion 2\nhttp://www.example.test/get\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Proxy)
print(server.server_port, flush=True)
server.serve_forever()
PY
python3 "$work/proxy.py" "$work/requests" >"$work/port" &
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# The message box waits for a click: answer it with Enter once it shows.
cat >"$work/session.sh" <<SH
#!/bin/sh
cd "$work/program"
./corvisk &
program=\$!
for i in \$(seq 100); do
  xdotool search --name "^olvarncorvisk\$" >/dev/null 2>&1 && break
  kill -0 \$program 2>/dev/null || break
  sleep 0.2
done
for i in \$(seq 50); do
  [ -s "$work/requests" ] && break
  sleep 0.2
done
sleep 1
xdotool key Return
wait \$program
echo "corvisk exited with \$?"
SH
chmod +x "$work/session.sh"
PATH="$work/bin:$PATH" http_proxy="http://127.0.0.1:$port" CORVISK_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb timeout 60 xvfb-run -a "$work/session.sh"

echo "request seen by the proxy:"; cat "$work/requests" 2>/dev/null || echo "  (none)"
echo "opened through xdg-open:"; cat "$work/opened" 2>/dev/null || echo "  (nothing)"
grep -q '^GET http://www.example.test/update.php??=' "$work/requests" &&
  grep -q '^http://www.example.test/update.php??=' "$work/opened" && echo "OK" && exit 0
echo "FAILED"; exit 1
