#!/usr/bin/env python3
"""A donation endpoint for the client tests, on 127.0.0.1 only.

Two HTTPS listeners: one with a certificate for 127.0.0.1, one with a certificate for another host name.
How it answers is read for each request from DIR/mode; every request is appended to DIR/requests.log.
The ports go to DIR/ports.json once both listen. The shared secret comes in TALOMIR_TEST_SECRET.
"""
import hashlib
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR = sys.argv[1]
SECRET = os.environ["TALOMIR_TEST_SECRET"]
ENTRIES = [
    {"type": 0, "title": "Card", "titleColor": {"r": 1, "g": 1, "b": 1, "a": 1},
     "text": "1234 5678 9012 3456", "textColor": {"r": 1, "g": 0.8, "b": 0.3, "a": 1}, "url": ""},
    {"type": 1, "title": "Site", "text": "Open the page", "url": "https://example.org/a\\b"},
]
lock = threading.Lock()


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def content(request_json, entries=ENTRIES, place_type=1, digest=None):
    texts = "".join(e["text"] for e in entries)
    info = {"placeType": place_type, "hash": digest or md5(request_json + texts + SECRET),
            "title": "Support Talomir", "appeal": "Every bit helps", "sysLang": 10,
            "donationStrings": entries}
    return json.dumps(info, ensure_ascii=False)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send(self, status, body, headers=()):
        data = body.encode("utf-8")
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"), keep_blank_values=True)
        request_json = form.get("getdonationinfo", [""])[0]
        with open(os.path.join(DIR, "mode")) as f:
            mode = f.read().strip()
        with lock, open(os.path.join(DIR, "requests.log"), "a") as log:
            log.write(json.dumps({"path": self.path, "request": request_json, "mode": mode}) + "\n")
        if mode == "good":
            self.send(200, "{json}\n" + content(request_json) + "\n")
        elif mode == "wrong_hash":
            self.send(200, "{json}\n" + content(request_json, digest=md5("not it")) + "\n")
        elif mode == "upper_hash":
            good = md5(request_json + "".join(e["text"] for e in ENTRIES) + SECRET)
            self.send(200, "{json}\n" + content(request_json, digest=good.upper()) + "\n")
        elif mode == "crlf":
            self.send(200, "{json}\r\n" + content(request_json) + "\r\n")
        elif mode == "no_marker":
            self.send(200, content(request_json) + "\n")
        elif mode == "error_page":
            self.send(500, "<html><body>Internal Server Error</body></html>")
        elif mode == "place_minus1":
            self.send(200, "{json}\n" + content(request_json, entries=[], place_type=-1) + "\n")
        elif mode == "broken_json":
            self.send(200, "{json}\n" + content(request_json)[:-7] + "\n")
        elif mode == "slow":
            time.sleep(3)
            self.send(200, "{json}\n" + content(request_json) + "\n")
        elif mode == "oversized":
            # No length header: the client has to count what arrives.
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"{json}\n")
            chunk = b" " * 65536
            try:
                for _ in range(64):
                    self.wfile.write(chunk)
            except OSError:
                pass
        elif mode == "oversized_announced":
            self.send_response(200)
            self.send_header("Content-Length", str(64 << 20))
            self.end_headers()
            try:
                self.wfile.write(b"{json}\n" + b" " * 65536)
            except OSError:
                pass
        elif mode == "no_answer":
            # The request is read and never answered (the handler's thread ends with the server).
            time.sleep(3600)
        elif mode == "trickle":
            # A whole good reply, one byte a second.
            data = ("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n{json}\n" +
                    content(request_json) + "\n").encode("utf-8")
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass
        elif mode == "not_http":
            # Bytes that are no HTTP reply at all.
            try:
                self.wfile.write(bytes(range(256)) * 16)
                self.wfile.flush()
            except OSError:
                pass
        elif mode == "html":
            self.send(200, "<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>",
                      [("Content-Type", "text/html")])
        elif mode == "marker_html":
            self.send(200, "{json}\n<html><body>not JSON</body></html>\n")
        elif mode == "unsigned":
            info = json.loads(content(request_json))
            del info["hash"]
            self.send(200, "{json}\n" + json.dumps(info) + "\n")
        elif mode == "many_entries":
            # Just under the size limit: as many entries as fit, with a hash that is not the right one.
            entry = {"type": 2, "title": "", "text": "x", "url": "https://example.org/"}
            count = (1 << 20) // (len(json.dumps(entry)) + 2) - 16
            self.send(200, "{json}\n" + content(request_json, entries=[entry] * count,
                                                 digest=md5("not it")) + "\n")
        elif mode == "redirect":
            port = self.server.server_address[1]
            self.send(302, "", [("Location", "https://127.0.0.1:%d/games/talomir/talomir.php" % port)])
            with open(os.path.join(DIR, "mode"), "w") as f:
                f.write("good")
        else:
            self.send(400, "unknown mode " + mode)


ThreadingHTTPServer.handle_error = lambda *args: None


def listen(cert, key):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


good = listen(os.path.join(DIR, "server.pem"), os.path.join(DIR, "server.key"))
other = listen(os.path.join(DIR, "other-host.pem"), os.path.join(DIR, "other-host.key"))
with open(os.path.join(DIR, "ports.json.tmp"), "w") as f:
    json.dump({"good": good, "otherHost": other}, f)
os.rename(os.path.join(DIR, "ports.json.tmp"), os.path.join(DIR, "ports.json"))
# Ends with the test program that started it, however that ends.
parent = os.getppid()
while os.getppid() == parent:
    time.sleep(0.2)
